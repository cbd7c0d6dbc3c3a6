// The match finder is checked against a plain model of the prefix index: per three-byte prefix
// a list of its newest positions (at most the chain limit, oldest evicted first) and a cursor
// that a continued search resumes from. The token streams must agree exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pdf/core/deflate.h"

namespace {

// Per-level limits used by Model. first, second and lookahead are the target lengths of the three
// searches in Tokens; chain is the number of positions kept per three-byte prefix.
struct Row {
    int first, second, lookahead, chain;
};
// Indexed directly by level, so Model accepts only levels 0 to 5.
constexpr Row kRows[] = {{4, 4, 16, 16},    {8, 16, 32, 32},      {8, 16, 128, 128},
                         {8, 32, 128, 256}, {32, 128, 258, 1024}, {32, 258, 258, 4096}};

class Model {
  public:
    // Keeps a reference to the data, so the string must outlive the Model.
    Model(const std::string& d, int level) : data_(d), row_(kRows[level]) {}

    // Produces the token format that LastTokens is compared with. A literal run is a count byte
    // from 1 to 127 followed by that many bytes. A match is four bytes. A zero byte ends the
    // stream, but empty data gives an empty string with no terminator.
    std::string Tokens() {
        const std::size_t n = data_.size();
        if (n == 0) return "";
        std::size_t p = 0;
        // Runs only while at least four bytes remain (p ≤ n − 4), so the last three bytes always
        // leave as literals. For 262 'a's: a literal, a 258-byte match, then a run of three.
        while (p + 3 <= n - 1) {
            // Searches from the newest candidate and stops at the first length that reaches
            // `first`.
            Longest(p, row_.first, true);
            // A match shorter than `second` resumes the same chain where the first search stopped.
            // The earlier result stands unless the resumed search finds one strictly longer.
            if (len_ >= 3 && len_ < static_cast<std::size_t>(row_.second)) {
                auto kept = std::pair{len_, pos_};
                Longest(p, row_.second, false);
                if (len_ <= kept.first) std::tie(len_, pos_) = kept;
            }
            // One step of lazy matching. If p + 1 starts a strictly longer match, byte p is
            // emitted as a literal and the match found at p + 1 is used, with no further look
            // ahead from there.
            if (len_ >= 3 && len_ < static_cast<std::size_t>(row_.lookahead)) {
                auto kept = std::pair{len_, pos_};
                Longest(p + 1, row_.lookahead, true);
                if (len_ > kept.first) {
                    Literal(p, true);
                    ++p;
                } else {
                    std::tie(len_, pos_) = kept;
                }
            }
            // A three-byte match is kept only up to distance 4096; a farther one is turned into a
            // literal.
            if (len_ == 3 && p - pos_ > 4096) len_ = 2;
            if (len_ < 3) {
                Literal(p, true);
                ++p;
                continue;
            }
            // Patches the open run's count byte before the match token is appended.
            CloseRun();
            const std::size_t d = p - pos_;
            // Writes 128, the distance's high byte, its low byte, and the length minus 3, so
            // lengths 3 to 258 fit in 0 to 255.
            out_ += {static_cast<char>(128), static_cast<char>(d >> 8), static_cast<char>(d & 255),
                     static_cast<char>(len_ - 3)};
            // Inserts every covered position, including p itself. p was not in the index during
            // its own search, so it can never match itself. Insertion stops at n − 3, the last
            // position with three bytes for a key.
            for (std::size_t q = p; q < p + len_; ++q) {
                Insert(q);
                if (q == n - 3) break;
            }
            p += len_;
        }
        while (p < n) Literal(p++, false);
        CloseRun();
        // The zero byte that ends a non-empty token stream.
        out_.push_back('\0');
        return out_;
    }

  private:
    // One prefix's candidates, newest first. The cursor lets a continued search skip the
    // candidates already tried.
    struct Chain {
        std::deque<std::size_t> positions;  // newest first
        std::size_t cursor = 0;             // index into positions
    };
    std::string Key(std::size_t p) const { return data_.substr(p, 3); }

    // Adds p at the front of its prefix's list. Once the list exceeds `chain` positions the oldest
    // is dropped, so level 0 keeps the 16 newest.
    void Insert(std::size_t p) {
        auto& c = chains_[Key(p)];
        c.positions.push_front(p);
        if (c.positions.size() > static_cast<std::size_t>(row_.chain)) c.positions.pop_back();
    }

    // Leaves the best length in len_ and its position in pos_; len_ stays 2 when nothing is found.
    // Candidates share the key, so their first three bytes already agree and counting starts at 2.
    void Longest(std::size_t p, int target, bool restart) {
        len_ = 2;
        auto it = chains_.find(Key(p));
        if (it == chains_.end()) return;
        Chain& c = it->second;
        if (restart) c.cursor = 0;
        const std::size_t last = data_.size() - 1;
        // Tries at most as many candidates as the list held on entry. Because the list is newest
        // first, a candidate farther than 32767 ends the search: every remaining one is farther
        // still.
        for (std::size_t k = 0, count = c.positions.size(); k < count; ++k) {
            if (c.cursor >= c.positions.size()) return;
            const std::size_t cand = c.positions[c.cursor];
            if (p - cand > 32767) return;
            std::size_t len = 2;
            while (data_[cand + len] == data_[p + len] && p + len != last && len != 258) ++len;
            ++c.cursor;
            if (len > len_) {
                len_ = len;
                pos_ = cand;
            }
            // Returning here leaves the cursor just past the candidate that reached the target,
            // where a continued search resumes.
            if (len_ >= static_cast<std::size_t>(target)) return;
        }
    }

    // Runs are capped at 127 so a count byte stays below 128, the marker that starts a match
    // token.
    void Literal(std::size_t p, bool insert) {
        if (runOpen_ && run_ == 127) CloseRun();
        if (!runOpen_) {
            runAt_ = out_.size();
            out_.push_back('\0');
            runOpen_ = true;
            run_ = 0;
        }
        if (insert) Insert(p);
        out_.push_back(data_[p]);
        ++run_;
    }
    // Writes the run's final length into the placeholder byte reserved when the run opened.
    void CloseRun() {
        if (runOpen_) out_[runAt_] = static_cast<char>(run_);
        runOpen_ = false;
    }

    const std::string& data_;
    Row row_;
    std::map<std::string, Chain> chains_;
    std::string out_;
    std::size_t len_ = 2, pos_ = 0, runAt_ = 0;
    int run_ = 0;
    bool runOpen_ = false;
};

// Draws from the first `vocabulary` words only. Each word is followed by a space two times in
// three; otherwise a number from 0 to 999 and a space.
std::string Content(std::size_t size, unsigned seed, int vocabulary) {
    static const char* kWords[] = {"BT", "ET",      "/F1", "12",  "Tf", "72.5", "720",
                                   "Td", "(ROSSI)", "Tj",  "0.5", "w",  "re",   "S",
                                   "q",  "Q",       "1",   "0",   "cm", "\n"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        s += kWords[rng() % vocabulary];
        s += rng() % 3 ? " " : std::to_string(rng() % 1000) + " ";
    }
    s.resize(size);
    return s;
}

TEST(DeflateModel, TokenStreamsAgreeAtEveryLevel) {
    std::mt19937 rng(3);
    std::string noisy = Content(20000, 4, 20);
    // Overwrites one byte with a random value every 1 to 50 positions, breaking up matches.
    for (std::size_t i = 0; i < noisy.size(); i += 1 + rng() % 50)
        noisy[i] = static_cast<char>(rng());
    std::string periodic;
    while (periodic.size() < 40000) periodic += "abcabcabd" + std::string(rng() % 5, 'x');
    // Lines that share eight and more bytes with many earlier ones and part further on: the
    // longest match sits behind many shorter ones that are nearly as long.
    std::string lines;
    while (lines.size() < 60000) {
        // Two font numbers and forty positions make lines that share long prefixes. Each line then
        // ends either in a full text show or in a short numeric tail.
        lines +=
            "BT /F" + std::to_string(rng() % 2) + " 9 Tf 1 0 0 1 " + std::to_string(rng() % 40);
        lines += rng() % 2 ? " 700 Tm (ROSSI MARIO) Tj ET\n" : " 70" + std::to_string(rng() % 10);
    }
    const std::string inputs[] = {
        Content(3000, 1, 20),  // a page
        Content(70000, 2, 6),  // long chains: the chain limits bind at every level
        Content(40000, 5, 20) + Content(40000, 5, 20),  // repeats beyond the window
        noisy,
        periodic,
        lines,
        std::string(5000, 'a'),
        "abcdabcdabcd",
    };
    // One encoder serves every input and level, so any state left over from an earlier call would
    // show up as a token mismatch.
    dw::DeflateEncoder shared;
    for (const auto& in : inputs) {
        for (int level = 0; level <= 5; ++level) {
            shared.Encode(in, level);
            const std::string expected = Model(in, level).Tokens();
            // The encoder's token stream must match the model byte for byte.
            ASSERT_EQ(std::string(shared.LastTokens()), expected)
                << in.size() << " bytes at level " << level;
        }
    }
}

TEST(DeflateModel, ShortInputsOverSmallAlphabets) {
    // Many matches near the end of the data, where the longest possible match is short.
    std::mt19937 rng(9);
    dw::DeflateEncoder shared;
    for (int round = 0; round < 400; ++round) {
        // Lengths from 0 to 119, so empty input and inputs too short for any match are included.
        // Alphabets have 1 to 4 letters.
        std::string in(rng() % 120, '\0');
        const int letters = 1 + static_cast<int>(rng() % 4);
        for (auto& c : in) c = static_cast<char>('a' + rng() % letters);
        const int level = round % 6;
        shared.Encode(in, level);
        ASSERT_EQ(std::string(shared.LastTokens()), Model(in, level).Tokens())
            << "\"" << in << "\" at level " << level;
    }
}

// Code lengths as the plain algorithm makes them: rescan all weights for the two smallest (the
// later of equal weights counting as smaller), merge into the smaller's slot, deepen both member
// lists; then limit the lengths by moving counts and hand them out again in order.
std::vector<int> PlainLengths(std::vector<std::uint64_t> w, int limit) {
    // Builds lengths the slow way so BuildCodeLengths can be checked against them symbol by
    // symbol.
    const int n = static_cast<int>(w.size());
    // A single used symbol gets the first zero-weight symbol as a partner, so {0, 0, 7, 0} becomes
    // {1, 0, 7, 0} and both symbols get length 1.
    if (std::count_if(w.begin(), w.end(), [](auto x) { return x != 0; }) == 1)
        *std::find(w.begin(), w.end(), 0u) = 1;
    // The weights after the partner is added, so the partner also counts as used below.
    const std::vector<std::uint64_t> used = w;
    std::vector<std::vector<int>> members(n);
    std::vector<int> depth(n, 0);
    for (int s = 0; s < n; ++s) members[s] = {s};
    for (;;) {
        // Each pass leaves e as the smallest weight and h as the second smallest. Because the test
        // is `<=`, a later symbol with an equal weight takes the smaller role. For {1, 1, 1, 1, 1}
        // the merges are 4 with 3, then 2 with 1, then 0 with slot 4, then slot 2 with slot 0,
        // giving depths 2, 2, 2, 3, 3.
        int e = -1, h = -1;
        for (int s = 0; s < n; ++s) {
            if (!w[s]) continue;
            if (e < 0 || w[s] <= w[e]) {
                h = e;
                e = s;
            } else if (h < 0 || w[s] <= w[h]) {
                h = s;
            }
        }
        // Stops when only one nonzero weight remains.
        if (h < 0) break;
        w[e] += w[h];
        w[h] = 0;
        for (int m : members[e]) ++depth[m];
        for (int m : members[h]) ++depth[m];
        members[e].insert(members[e].end(), members[h].begin(), members[h].end());
    }
    int longest = 0;
    for (int s = 0; s < n; ++s)
        if (used[s]) longest = std::max(longest, depth[s]);
    if (longest <= limit) {
        for (int s = 0; s < n; ++s)
            if (!used[s]) depth[s] = 0;
        return depth;
    }
    std::vector<int> count(longest + 1, 0);
    for (int s = 0; s < n; ++s)
        if (used[s]) ++count[depth[s]];
    // Each step takes two leaves from depth l and adds one leaf at l − 1. It also splits a leaf at
    // j, the deepest level below l − 1 that has one, into two leaves at j + 1. The Kraft sum is
    // unchanged: −2·2^−l + 2^−(l−1) = 0 and −2^−j + 2·2^−(j+1) = 0.
    for (int l = longest; l > limit; --l) {
        while (count[l] > 0) {
            int j = l - 2;
            while (j >= 1 && count[j] == 0) --j;
            count[l] -= 2;
            count[l - 1] += 1;
            count[j + 1] += 2;
            count[j] -= 1;
        }
    }
    std::vector<int> lengths(n, 0);
    int l = 1;
    // Symbols are visited by increasing original depth, then by symbol number, and each takes the
    // shortest length still counted. Symbols that were shallower never end up longer than deeper
    // ones.
    for (int first = 1; first <= longest; ++first) {
        for (int s = 0; s < n; ++s) {
            if (!used[s] || depth[s] != first) continue;
            while (count[l] == 0) ++l;
            --count[l];
            lengths[s] = l;
        }
    }
    return lengths;
}

TEST(HuffmanModel, LengthsAgreeWithThePlainAlgorithm) {
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        // The rounds cycle through alphabets of 19, 30 and 288 symbols. The 19-symbol alphabet is
        // limited to 7 bits, the others to 15.
        const int n = round % 3 == 0 ? 19 : round % 3 == 1 ? 30 : 288;
        const int limit = n == 19 ? 7 : 15;
        std::vector<std::uint64_t> freq(n, 0);
        const int kind = round % 4;
        for (int s = 0; s < n; ++s) {
            // Each symbol is left unused with one chance in three. Since `kind` follows round % 4
            // and n follows round % 3, every kind meets every alphabet size.
            if (rng() % 3 == 0) continue;
            // Few distinct values make many ties; a geometric spread makes deep trees.
            freq[s] = kind == 0   ? 1 + rng() % 3
                      : kind == 1 ? std::uint64_t{1} << (rng() % 30)
                                  : 1 + rng() % 1000;
        }
        // An all-zero table gets one used symbol. PlainLengths then gives it a partner, so the
        // single-symbol rule is exercised too.
        if (std::all_of(freq.begin(), freq.end(), [](auto f) { return f == 0; })) freq[0] = 1;
        std::vector<dw::DeflateEncoder::HuffCode> codes;
        // The third argument is passed as n − 1, matching the table size.
        ASSERT_TRUE(dw::DeflateEncoder::BuildCodeLengths(codes, freq, n - 1, limit));
        const auto expected = PlainLengths(freq, limit);
        for (int s = 0; s < n; ++s)
            ASSERT_EQ(codes[s].length, expected[s]) << "symbol " << s << ", round " << round;
    }
}

}  // namespace
