#include "printers/deductions/deduction_page.h"

#include <gtest/gtest.h>

#include "../lul/recording_canvas.h"
#include "printers/deductions/deduction_records.h"

using namespace deductions;

namespace {

// An employee record with dependant blocks 2-7 marked as given (' ' for no mark).
std::string Record(const std::string& marks, const std::string& spouseThird = "Roma") {
    std::string r(kRecordLength, ' ');
    r[0] = '$';
    auto put = [&](int position, const std::string& text) {
        r.replace(static_cast<std::size_t>(position - 1), text.size(), text);
    };
    put(2, "Bianchi Carla");
    put(78, "Via Po 1");
    put(122, "citt\xE0 di castello");  // 13 characters: "citt\xE0 di cast"
    put(174, "Bianchi Marco");
    put(174 + 40, spouseThird);
    for (int b = 2; b <= 7; ++b) {
        const int start = 174 + 78 * (b - 1);
        put(start, "Persona " + std::to_string(b));
        put(start + 24, "CF" + std::to_string(b));
        put(start + 40, "C00 luogo " + std::to_string(b));
        r[static_cast<std::size_t>(start + 40 + 23 - 1)] = marks[static_cast<std::size_t>(b - 2)];
        put(start + 64, "0" + std::to_string(b) + "/01/2010");
        put(start + 74, "5" + std::to_string(b));
        put(start + 76, "6" + std::to_string(b));
    }
    return r;
}

RecordingCanvas Draw(const std::string& record) {
    printers::FieldTable header(kLastHeaderField + 1);
    header[1] = "Ditta Prova";
    header[3] = "2026";
    header[4] = "31/01/2026";
    RecordingCanvas canvas;
    DeductionPages pages(canvas, "T", header);
    pages.Page(CutEmployee(record));
    return canvas;
}

float Y1(double base, int n) {
    return static_cast<float>(base + 0.8 * n);
}

}  // namespace

TEST(DeductionPage, DependantsSortedByTheirKindMark) {
    const struct {
        const char* marks;     // blocks 2-7
        const char* children;  // the blocks in children rows 1-6, '-' for an empty row
        const char* others;
    } cases[] = {
        {"FAF FA", "246---", "37----"}, {"FFFFFF", "234567", "------"},
        {"AAAAAA", "------", "234567"}, {"      ", "------", "------"},
        {"faXF1A", "5-----", "7-----"},  // lower case and other letters are not printed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marks);
        const RecordingCanvas canvas = Draw(Record(c.marks));
        for (int n = 1; n <= 6; ++n) {
            const char child = c.children[n - 1], other = c.others[n - 1];
            EXPECT_EQ(canvas.TextAt(2.6f, Y1(11.5, n)),
                      child == '-' ? "" : "Persona " + std::string(1, child) + std::string(15, ' '))
                << "child row " << n;
            EXPECT_EQ(canvas.TextAt(2.6f, Y1(17, n)),
                      other == '-' ? "" : "Persona " + std::string(1, other) + std::string(15, ' '))
                << "other row " << n;
        }
        // Six cells per row, six rows per table, always drawn.
        int cells = 0;
        for (const Call& call : canvas.calls)
            cells += call.op == "text" && call.y > 12 && call.y < 26;
        EXPECT_EQ(cells, 72);
    }
}

TEST(DeductionPage, PersonCellsAndTheirColumns) {
    const RecordingCanvas canvas = Draw(Record("AF    "));
    // Child row 1 is block 3: the third field cut before its mark, the others whole.
    const float y1 = Y1(11.5, 1), y2 = Y1(11.9, 1);
    EXPECT_EQ(canvas.TextAt(2.5f, y2), "C00 luogo 3" + std::string(12, ' '));
    EXPECT_EQ(canvas.TextAt(8.6f, y2), "53");
    EXPECT_EQ(canvas.TextAt(9.2f, y2), "03/01/2010");
    EXPECT_EQ(canvas.TextAt(11.1f, y1), "CF3" + std::string(13, ' '));
    EXPECT_EQ(canvas.TextAt(14.5f, y1), "63");
    // Others row 1 is block 2, at the others' own x.
    EXPECT_EQ(canvas.TextAt(8.3f, Y1(17.4, 1)), "52");
    EXPECT_EQ(canvas.TextAt(9.0f, Y1(17.4, 1)), "02/01/2010");
    EXPECT_EQ(canvas.TextAt(15.2f, Y1(17, 1)), "62");
}

TEST(DeductionPage, SpouseC00RuleAndTheEmployeeLines) {
    const struct {
        const char* third;
        const char* printed;
    } cases[] = {
        {"C00 nessun coniuge", "                       "},
        {"C0 Roma", "C0 Roma                "},
        {"Roma", "Roma                   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.third);
        const RecordingCanvas canvas = Draw(Record("FFFFFF", c.third));
        EXPECT_EQ(canvas.TextAt(2.6f, 10.3f), c.printed);
    }
    const RecordingCanvas canvas = Draw(Record("FFFFFF"));
    // Field 6 twice, field 10 in capitals, the fixed XXXX in 7 points.
    EXPECT_EQ(canvas.TextAt(3.5f, 3.8f), "Via Po 1" + std::string(16, ' '));
    EXPECT_EQ(canvas.TextAt(11.0f, 3.8f), "Via Po 1" + std::string(16, ' '));
    EXPECT_EQ(canvas.TextAt(11.0f, 4.6f), "CITT\xC0 DI CAST");
    ASSERT_EQ(canvas.TextsAt(13.1f, 3.4f).size(), 1u);
    EXPECT_EQ(canvas.TextsAt(13.1f, 3.4f)[0]->text, "XXXX");
    EXPECT_EQ(canvas.TextsAt(13.1f, 3.4f)[0]->size, 7);
    // The first six texts in 10 points, the company in 10, the tables in 9.
    std::vector<float> sizes;
    for (const Call& call : canvas.calls)
        if (call.op == "text") sizes.push_back(call.size);
    ASSERT_EQ(sizes.size(), 6u + 1 + 4 + 1 + 6 + 72 + 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sizes[i], 10) << i;
    EXPECT_EQ(sizes[10], 10);
    EXPECT_EQ(sizes[11], 9);
    EXPECT_EQ(canvas.TextAt(3.5f, 4.6f), "Ditta Prova");
    EXPECT_EQ(canvas.TextAt(11.3f, 6.3f), "2026");
    EXPECT_EQ(canvas.TextAt(2.9f, 26.9f), "31/01/2026");
}

TEST(DeductionRecords, NothingAfterTheEleventhBlockIsRead) {
    std::string r(kRecordLength, ' ');
    // Block 11's last field at 174 + 780 + 76 = 1030; nothing after 1031 is read.
    r.replace(1029, 2, "ZZ");
    r.replace(1031, 5, "extra");
    const auto fields = CutEmployee(r);
    EXPECT_EQ(fields[78], "ZZ");
    for (const auto& f : fields) EXPECT_EQ(f.find("extra"), std::string::npos);
    // A short record gives short and empty fields.
    const auto short_ = CutEmployee(r.substr(0, 180));
    EXPECT_EQ(short_[13], std::string(7, ' '));
    EXPECT_EQ(short_[14], "");
}
