// Shared helpers of the listing tests: a pinned clock and quick parse calls.
#pragma once

#include "IdDateTime.h"
#include "IdFTPListTypes.h"
#include "listparsers/IdFTPListRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0);

// Pins "now" to 15 June 2024 12:00 local time unless a test sets another moment.
class ListingTest : public ::testing::Test {
protected:
    void SetUp() override { Pin(At(2024, 6, 15, 12, 0, 0)); }
    void TearDown() override { FNow.reset(); }
    void Pin(TDateTime now)
    {
        FNow.reset();
        FNow = std::make_unique<TIdFixedNow>(now);
    }

    // Parses the lines with the named parser; the items live in this fixture.
    TIdFTPListItems& ParseWith(const std::string& ident, const TIdListingLines& lines)
    {
        FItems.Clear();
        EXPECT_TRUE(ParseListing(lines, FItems, ident));
        return FItems;
    }
    std::string Detect(const TIdListingLines& lines, bool details = true, const std::string& system = "")
    {
        std::string format;
        TIdFTPListParserRef cls = nullptr;
        CheckListParseCapa(lines, FItems, format, cls, system, details);
        return format;
    }

    TIdFTPListItems FItems;

private:
    std::unique_ptr<TIdFixedNow> FNow;
};

// Reads a file of the test data folder.
std::string ReadTestData(const std::string& name);
