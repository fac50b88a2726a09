// A text field of a listing item in 16 bytes (a std::string takes 32): up to 15 bytes
// stay in place, longer texts go to the heap, and a parser may let the field view the
// raw listing line it came from instead of copying it (see Share). Reads like a
// constant std::string: comparisons, c_str, size, conversion to std::string and
// std::string_view.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

class TIdListText {
public:
    static constexpr size_t npos = std::string_view::npos;
    // Texts up to this length are kept in place (and never shared).
    static constexpr size_t MaxInline = 15;

    TIdListText() { SetEmpty(); }
    TIdListText(std::string_view text) { Init(text); }
    TIdListText(const std::string& text) { Init(text); }
    TIdListText(const char* text) { Init(text); }
    // A copy owns its text, even when the source views a listing line.
    TIdListText(const TIdListText& other) { Init(other.View()); }
    TIdListText(TIdListText&& other) noexcept
    {
        if (other.Tag() == kShared) {
            Init(other.View());
        } else {
            std::memcpy(FBuf, other.FBuf, sizeof FBuf);
            other.SetEmpty();
        }
    }
    ~TIdListText() { Release(); }

    TIdListText& operator=(const TIdListText& other)
    {
        if (this != &other)
            Assign(other.View());
        return *this;
    }
    TIdListText& operator=(TIdListText&& other) noexcept
    {
        if (this != &other) {
            Release();
            new (this) TIdListText(std::move(other));
        }
        return *this;
    }
    TIdListText& operator=(std::string_view text) { return Assign(text); }
    TIdListText& operator=(const std::string& text) { return Assign(text); }
    TIdListText& operator=(const char* text) { return Assign(text); }
    TIdListText& assign(std::string_view text) { return Assign(text); }
    TIdListText& assign(std::string_view text, size_t pos, size_t count = npos)
    {
        return Assign(text.substr(pos, count));
    }

    // Views text without copying it where it is longer than MaxInline. Such a text must be
    // followed by a NUL byte and outlive this field: the listing's items keep the raw
    // listing's text alive for theirs.
    void Share(std::string_view text)
    {
        if (text.size() <= kInline) {
            Assign(text);
            return;
        }
        Release();
        SetOut(text.data(), text.size(), kShared);
    }
    bool IsShared() const { return Tag() == kShared; }
    // The heap block of a text this field owns (null when in place or shared).
    const void* OwnedBlock() const { return Tag() == kOwned ? OutPtr() : nullptr; }

    std::string_view View() const
    {
        if (IsInline())
            return {FBuf, kInline - static_cast<size_t>(Tag())};
        return {OutPtr(), OutSize()};
    }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(View()); }
    std::string str() const { return std::string(View()); }

    const char* c_str() const { return IsInline() ? FBuf : OutPtr(); }
    const char* data() const { return c_str(); }
    size_t size() const { return View().size(); }
    size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size(); }
    char operator[](size_t i) const { return data()[i]; }
    char front() const { return data()[0]; }
    char back() const { return data()[size() - 1]; }
    size_t find(std::string_view part, size_t pos = 0) const { return View().find(part, pos); }
    size_t find(char c, size_t pos = 0) const { return View().find(c, pos); }
    size_t rfind(std::string_view part, size_t pos = npos) const { return View().rfind(part, pos); }
    size_t rfind(char c, size_t pos = npos) const { return View().rfind(c, pos); }
    std::string substr(size_t pos = 0, size_t count = npos) const { return std::string(View().substr(pos, count)); }
    bool starts_with(std::string_view s) const { return View().starts_with(s); }
    bool ends_with(std::string_view s) const { return View().ends_with(s); }

    void clear() { Assign({}); }
    void pop_back()
    {
        const std::string_view v = View();
        if (!v.empty())
            Assign(std::string(v.substr(0, v.size() - 1)));
    }

    friend bool operator==(const TIdListText& a, const TIdListText& b) { return a.View() == b.View(); }
    friend bool operator==(const TIdListText& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const TIdListText& a, const std::string& b) { return a.View() == b; }
    friend bool operator==(const TIdListText& a, const char* b) { return a.View() == b; }
    friend std::strong_ordering operator<=>(const TIdListText& a, const TIdListText& b)
    {
        return a.View() <=> b.View();
    }
    friend std::strong_ordering operator<=>(const TIdListText& a, std::string_view b) { return a.View() <=> b; }
    friend std::strong_ordering operator<=>(const TIdListText& a, const std::string& b)
    {
        return a.View() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const TIdListText& a, const char* b) { return a.View() <=> b; }
    friend std::string operator+(const TIdListText& a, std::string_view b) { return std::string(a.View()).append(b); }
    friend std::string operator+(std::string_view a, const TIdListText& b) { return std::string(a).append(b.View()); }
    friend std::ostream& operator<<(std::ostream& out, const TIdListText& t) { return out << t.View(); }

private:
    // FBuf[15] tells the form: 0..15 is 15 minus the length of a text kept in place (so
    // a 15-byte text ends in the NUL it needs); else the text is elsewhere, FBuf holding
    // its pointer and length.
    static constexpr size_t kInline = MaxInline;
    static constexpr uint8_t kOwned = 0x80, kShared = 0x81;

    uint8_t Tag() const { return static_cast<uint8_t>(FBuf[kInline]); }
    bool IsInline() const { return Tag() <= kInline; }
    const char* OutPtr() const
    {
        const char* p;
        std::memcpy(&p, FBuf, sizeof p);
        return p;
    }
    size_t OutSize() const
    {
        uint32_t n;
        std::memcpy(&n, FBuf + sizeof(char*), sizeof n);
        return n;
    }
    void SetEmpty()
    {
        std::memset(FBuf, 0, sizeof FBuf);
        FBuf[kInline] = static_cast<char>(kInline);
    }
    void SetOut(const char* p, size_t n, uint8_t tag)
    {
        std::memset(FBuf, 0, sizeof FBuf);
        std::memcpy(FBuf, &p, sizeof p);
        const uint32_t n32 = static_cast<uint32_t>(n);
        std::memcpy(FBuf + sizeof(char*), &n32, sizeof n32);
        FBuf[kInline] = static_cast<char>(tag);
    }
    void Init(std::string_view text)
    {
        if (text.size() <= kInline) {
            SetEmpty();
            text.copy(FBuf, text.size());
            FBuf[kInline] = static_cast<char>(kInline - text.size());
        } else {
            if (text.size() > UINT32_MAX)
                throw std::length_error("listing text too long");
            char* p = new char[text.size() + 1];
            text.copy(p, text.size());
            p[text.size()] = '\0';
            SetOut(p, text.size(), kOwned);
        }
    }
    TIdListText& Assign(std::string_view text)
    {
        // text may point into this field's own storage: build the new form first.
        TIdListText fresh(text);
        Release();
        std::memcpy(FBuf, fresh.FBuf, sizeof FBuf);
        fresh.SetEmpty();
        return *this;
    }
    void Release()
    {
        if (Tag() == kOwned)
            delete[] OutPtr();
        SetEmpty();
    }

    char FBuf[16];
};

static_assert(sizeof(TIdListText) == 16);
