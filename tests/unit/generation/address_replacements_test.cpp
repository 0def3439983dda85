#include "generation/address_replacements.h"

#include <gtest/gtest.h>

#include <set>

#include "common/gbk_literal.h"
#include "common/gbk_text.h"

namespace quorvane::generation {
namespace {

using namespace common::literals;
using common::TextReplacement;

// The decisions made one after another over the whole text, a removal skipped when an address that folds
// alike was removed before.
std::string one_by_one(std::string text, const std::vector<TextReplacement>& decisions) {
    std::set<std::string> removed;
    for (const auto& [address, by] : decisions) {
        if (by.empty() && !removed.insert(common::ascii_lower(address)).second) {
            continue;
        }
        text = common::replace_all(text, address, by, true);
    }
    return text;
}

TEST(AddressReplacements, Table) {
    struct Case {
        std::string text;
        std::vector<TextReplacement> decisions;
        bool one_scan;
    };
    const std::string img = "<IMG src=\"\"";
    const Case cases[] = {
        {img + "http://h/a.jpg\"\">" + img + "HTTP://H/A.JPG\"\">" + img + "http://h/b.jpg\"\">",
         {{"http://h/a.jpg", "file:///p/1.jpg"},
          {"http://H/a.jpg", "file:///p/2.jpg"},
          {"http://h/b.jpg", ""}},
         true},
        // prefix-sharing addresses: at one place the one decided first wins
        {"\"\"http://h/a.jpg\"\" \"\"http://h/a.jpg.jpg\"\"",
         {{"http://h/a.jpg", "file:///1"}, {"http://h/a.jpg.jpg", "file:///2"}},
         true},
        {"\"\"http://h/a.jpg\"\" \"\"http://h/a.jpg.jpg\"\"",
         {{"http://h/a.jpg.jpg", "file:///2"}, {"http://h/a.jpg", "file:///1"}},
         true},
        {"中http://h/中.jpg文"_gbk, {{"http://h/中.jpg"_gbk, "file:///p/文"_gbk}}, true},
        // a removal that joins "ht" and "tp://x" into a new address that a later decision takes
        {"hthttp://a tp://x http://x", {{"http://a ", ""}, {"http://x", "file:///x"}}, false},
        // an address holding a second "http://", or continuing past the next one once that is replaced
        {"http://a http://b", {{"http://b", "file:///b"}, {"http://a http://b", "file:///ab"}}, false},
        {"http://ahttp://b", {{"http://b", ""}, {"http://a", "file:///a"}}, true},
        {"http://ahttp://bc http://ac", {{"http://b", ""}, {"http://ac", "file:///ac"}}, false},
        {"http://ahttp://bc http://ac", {{"http://b", "file:///b"}, {"http://ac", "file:///ac"}}, true},
        {"http://ahttp://b http://afile", {{"http://b", "file:///b"}, {"http://afile", "file:///a"}}, false},
        // "h" before a removed address is harmless unless "ttp://" follows it
        {"hhttp://a\"\" http://x", {{"http://a", ""}, {"http://x", "file:///x"}}, true},
        // a replacement that itself holds an address, or ends in the start of one
        {"http://a http://b", {{"http://a", "http://b"}, {"http://b", "file:///b"}}, false},
        {"http://a tp://b", {{"http://a", "file:///ht"}, {"http://b", "x"}}, false},
        // an address ending in the first byte of a character of the text
        {"http://a\x81hhttp://b", {{"http://a\x81", ""}, {"http://b", "file:///b"}}, false},
    };
    for (const Case& c : cases) {
        bool one_scan = !c.one_scan;
        EXPECT_EQ(apply_address_replacements(c.text, c.decisions, &one_scan), one_by_one(c.text, c.decisions))
            << c.text;
        EXPECT_EQ(one_scan, c.one_scan) << c.text;
    }
}

// Many small generated texts and decision lists: repeated, case-varied and prefix-sharing addresses,
// removals and local addresses, GBK characters whose second bytes look like letters, and pieces of
// "http://" around the addresses. Whichever way the decisions are applied, the text is that of making
// them one after another.
TEST(AddressReplacements, AgreeWithReplacementsOneAfterAnother) {
    unsigned seed = 11;
    const auto next = [&seed](std::size_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 16) % below);
    };
    const std::string hosts[] = {"h/a",        "h/A",        "h/ab", "H/a.jpg", "h/a.jpg", "中/x"_gbk,
                                 "h/\x81\x41", "h/\x81\x61", "b",    "h/a\"\"", "a"};
    // Glue that can join with a removed address's surroundings into a new one ("ht" and "tp://h/a"), or
    // continue the address before a replaced one (".jpg", "b").
    const std::string glue[] = {"\"\"",  " ",      "中"_gbk, "\x81", "\x41",     "h",      "ht",
                                "tp://", "HTTP:/", "/",      "x",    "tp://h/a", "TP://b", ".jpg",
                                "b",     "",       "",       "",     ""};
    const std::string close[] = {"h/a", "h/a.jpg", "b", "h/ab"};
    const std::string close_glue[] = {"", "", ".jpg", "b", "ht", "tp://h/a"};
    const std::string locals[] = {"", "", "file:///p/1.jpg", "file:///中/2.JPG"_gbk, "file:///p/3.png"};
    int in_one_scan = 0;
    const int rounds = 40000;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> addresses;
        for (std::size_t n = 1 + next(4); n > 0; --n) {
            // Every other round draws from a few addresses that begin alike, so that one can run on across
            // a replaced one.
            std::string address =
                "http://" + (round % 2 == 0 ? hosts[next(std::size(hosts))] : close[next(std::size(close))]);
            if (next(3) == 0) {
                address = common::ascii_upper(address);
            }
            addresses.push_back(address);
        }
        std::string text;
        for (std::size_t n = next(8); n > 0; --n) {
            text += round % 2 == 0 ? glue[next(std::size(glue))] : close_glue[next(std::size(close_glue))];
            text += addresses[next(addresses.size())];
        }
        text += glue[next(std::size(glue))];
        std::vector<TextReplacement> decisions;
        for (std::size_t n = next(6); n > 0; --n) {
            std::string address = addresses[next(addresses.size())];
            if (next(2) == 0) {
                address = common::ascii_lower(address);
            }
            std::string by = next(20) == 0 ? glue[next(std::size(glue))] : locals[next(std::size(locals))];
            decisions.push_back({address, by});
        }
        bool one_scan = false;
        ASSERT_EQ(apply_address_replacements(text, decisions, &one_scan), one_by_one(text, decisions))
            << "round " << round << ": " << text;
        in_one_scan += one_scan ? 1 : 0;
    }
    // Both ways are taken often enough to be compared.
    EXPECT_GT(in_one_scan, rounds / 3);
    EXPECT_LT(in_one_scan, rounds - rounds / 20);
}

// A save folder whose path holds the picture's address: each local address holds the web address again,
// and replacing one after another would replace it inside what the decision before put in, multiplying
// the text with every decision (a 126-byte description and five decisions made 32 MB). The size bound
// leaves out every decision that would re-replace, so the text is that of the first one.
TEST(AddressReplacements, AReplacementHoldingItsOwnAddressDoesNotMultiplyTheText) {
    const std::string address = "http://h/a.jpg";
    const std::string folder = "file:///save/" + address + "/" + address + "/" + address + "/" + address;
    std::string text;
    for (int i = 0; i < 3; ++i) {
        text += "<IMG src=\"" + address + "\">";
    }
    std::vector<TextReplacement> decisions;
    for (int i = 0; i < 6; ++i) {
        // The same picture met again (the address in other letter case makes another local name).
        std::string from = i % 2 == 0 ? address : common::ascii_upper(address);
        decisions.push_back({from, folder + "/" + std::to_string(i) + ".jpg"});
    }
    const std::string result = apply_address_replacements(text, decisions);
    EXPECT_EQ(result, common::replace_all(text, address, decisions.front().to, true));
    // Made one after another, the text would be about 4^5 times as long.
    EXPECT_GT(one_by_one(text, decisions).size(), 500 * result.size());
}

// The bound leaves every text alone whose replaced places are pieces of the original text, however
// many of them there are and however long the replacements.
TEST(AddressReplacements, TheSizeBoundChangesNothingElse) {
    std::string text;
    std::vector<TextReplacement> decisions;
    for (int i = 0; i < 300; ++i) {
        const std::string address = "http://h/" + std::to_string(i) + ".jpg";
        text += "<IMG src=\"" + address + "\"><IMG src=\"" + address + "\">";
        decisions.push_back(
            {address, "file:///" + std::string(2000, 'p') + "/" + std::to_string(i) + ".jpg"});
    }
    decisions.push_back({"http://h/1", ""});  // removes what is left of addresses 1 and 1x after them
    const std::string result = apply_address_replacements(text, decisions);
    EXPECT_EQ(result, one_by_one(text, decisions));
    EXPECT_GT(result.size(), 600u * 2000u);
}

}  // namespace
}  // namespace quorvane::generation
