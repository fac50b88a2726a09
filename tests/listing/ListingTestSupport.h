// Shared helpers of all listing tests: a pinned clock, the sample listings of data/,
// quick parse and detection calls, and the row types the layout tables fill.
#pragma once

#include "IdDateTime.h"
#include "IdException.h"
#include "IdFTPListRegistry.h"
#include "IdFTPListTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0);

struct ItemCase;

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
    // The format detection chooses; its items land in FItems.
    std::string Detect(const TIdListingLines& lines, const std::string& system = "", bool details = true)
    {
        std::string format;
        TIdFTPListParserRef cls = nullptr;
        CheckListParseCapa(lines, FItems, format, cls, system, details);
        return format;
    }
    // Same, but an error of the chosen parser is kept in FError instead of thrown.
    std::string DetectKeepingError(const TIdListingLines& lines, const std::string& system = "", bool details = true)
    {
        FError.clear();
        try {
            return Detect(lines, system, details);
        } catch (const EIdException& e) {
            FError = e.what();
        }
        return {};
    }

    // The checks of the ItemCase tables below, for tables that need a fixture of their own.
    void CheckDetectedRow(const ItemCase& c);
    void CheckParsedRow(const ItemCase& c);

    TIdFTPListItems FItems;
    std::string FError;

private:
    std::unique_ptr<TIdFixedNow> FNow;
};

// One listing of a sample file in data/: blocks are separated by "#--- listing ---"
// lines, other "#" lines are comments.
struct SampleBlock {
    std::string file;
    int index = 0;     // position in the file, blocks without lines counted
    int firstLine = 0; // in the file, for messages
    TIdStrings lines;
    // The lines as a server sends them (CRLF after each).
    std::string Bytes() const;
};

enum class SampleBlanks { Keep, Drop };
// The blocks of a sample file; a block of empty lines only is left out.
std::vector<SampleBlock> ReadSampleBlocks(const std::string& file, SampleBlanks blanks = SampleBlanks::Keep);
// Every sample file in data/, sorted.
std::vector<std::string> SampleFiles();
// The sample file stem of a layout identifier: every run of other characters than
// letters and digits becomes one "_" ("MVS:  JES Queue Interface 1" -> "MVS_JES_Queue_Interface_1").
std::string SampleKey(const std::string& ident);

// One entry of a listing: item index of the listing must read as given.
struct ItemCase {
    const char* ident;
    TIdStrings lines;
    int count; // items of the whole listing; -1: only that index exists
    int index; // the item looked at
    TIdDirItemType type;
    const char* name;
    int64_t size;                        // -1: size not available
    const char* date;                    // "YYYY-MM-DD hh:mm:ss.zzz"; nullptr or "": not available
    const std::type_info* cls = nullptr; // the item class the parser makes; nullptr: not checked
};
void PrintTo(const ItemCase& c, std::ostream* os);

// Rows whose whole listing detection must recognise as ident.
class DetectedItems : public ListingTest, public ::testing::WithParamInterface<ItemCase> {};
// Rows whose listing is parsed by the parser named ident.
class ParsedItems : public ListingTest, public ::testing::WithParamInterface<ItemCase> {};

// A whole listing and the identifier detection must choose ("" = none of the parsers).
struct DetectCase {
    const char* what;
    std::vector<std::string> lines;
    const char* expected;
    int items = 0; // the items the chosen parser makes
    const char* system = "";
};
void PrintTo(const DetectCase& c, std::ostream* os);

class DetectListings : public ListingTest, public ::testing::WithParamInterface<DetectCase> {};

// The registered parser class with that identifier, or null.
TIdFTPListParserRef ParserOf(const std::string& ident);
