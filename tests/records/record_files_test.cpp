#include "records/record_files.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "records/binary_record_file.h"
#include "records_env.h"
#include "tests/support/file_race.h"
#include "tests/support/umask_setting.h"

namespace {

using records::RecordFiles;

class RecordFilesTest : public RecordsEnv {
  public:
    // A length of 0 is the default for sequential files, which do not use it.
    void Select(int slot, const std::string& path, std::int16_t len = 0) {
        files.FileNo = slot;
        files.FilePath[slot] = path;
        files.RecLen[slot] = len;
    }
    RecordFiles files;
};

struct FailureCase {
    const char* name;
    std::function<bool(RecordFilesTest&, RecordFiles&)> run;
    const char* message;
};

// Each case starts from closed slots and no messages, runs one operation, and compares the single
// message whole, spacing included.
TEST_F(RecordFilesTest, FailuresShowTheirMessageByteForByte) {
    const FailureCase cases[] = {
        {"sequential open in a missing folder",
         [](RecordFilesTest& t, RecordFiles& f) {
             t.Select(3, "C:\\nodir\\a.txt");
             return f.OpenSequential();
         },
         "Errore tipo  53 nell'apertura del file sequenzialeC:\\nodir\\a.txt"},
        {"sequential write to a closed slot, negative record number",
         [](RecordFilesTest& t, RecordFiles& f) {
             t.Select(3, "C:\\a.txt");
             f.RecNo = -1;
             return f.WriteSequential();
         },
         "Errore di scrittura tipo  52 nel file C:\\a.txt al record -1"},
        {"binary open in a missing folder",
         [](RecordFilesTest& t, RecordFiles& f) {
             t.Select(6, "C:\\nodir\\b.tmp", 10);
             return f.OpenBinary();
         },
         "Errore tipo  53 nell'apertura del  file binarioC:\\nodir\\b.tmp"},
        {"creation in a missing folder",
         [](RecordFilesTest& t, RecordFiles& f) {
             t.Select(10, "C:\\nodir\\c.dat", 10);
             return f.CreateEmptyFile();
         },
         "Errore tipo  53 nella creazione del file "},
        {"binary read past the end, fractional record number",
         [](RecordFilesTest& t, RecordFiles& f) {
             t.WriteBytes(t.OnC("qorm/b.tmp"), "0123456789");
             t.Select(6, "C:\\qorm\\b.tmp", 10);
             f.OpenBinary();
             f.BinRecNo = 2.5;
             return f.ReadBinaryRecord();
         },
         "Errore di lettura tipo  62 nel file binario C:\\qorm\\b.tmp al record  2.5"},
        {"binary read of record 0",
         [](RecordFilesTest& t, RecordFiles& f) {
             t.WriteBytes(t.OnC("qorm/b.tmp"), "0123456789");
             t.Select(6, "C:\\qorm\\b.tmp", 10);
             f.OpenBinary();
             f.BinRecNo = 0;
             return f.ReadBinaryRecord();
         },
         "Errore di lettura tipo  63 nel file binario C:\\qorm\\b.tmp al record  0"},
        {"random read of record 0",
         [](RecordFilesTest& t, RecordFiles& f) {
             t.WriteBytes(t.OnC("qorm/r.dat"), "");
             t.Select(1, "C:\\qorm\\r.dat", 10);
             f.OpenRandom();
             f.RecNo = 0;
             return f.ReadRecord();
         },
         "Errore di lettura tipo  63 nel file C:\\qorm\\r.dat al record  0"},
        {"random write of a text longer than the record",
         [](RecordFilesTest& t, RecordFiles& f) {
             t.WriteBytes(t.OnC("qorm/r.dat"), "");
             t.Select(1, "C:\\qorm\\r.dat", 10);
             f.OpenRandom();
             f.RecNo = 12;
             f.WriteBuffer[1] = "123456789";
             // Nine bytes of text plus the two-byte length make 11, which is more than the record
             // length of 10.
             return f.WriteRecord();
         },
         "Errore di scrittura tipo  59 nel file C:\\qorm\\r.dat al record  12"},
        {"random read from a slot opened binary",
         [](RecordFilesTest& t, RecordFiles& f) {
             t.Select(1, "C:\\qorm\\b.tmp", 10);
             f.OpenBinary();
             f.RecNo = 1;
             return f.ReadRecord();
         },
         "Errore di lettura tipo  54 nel file C:\\qorm\\b.tmp al record  1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing every slot keeps one case's open file from changing the next case's result.
        files.CloseAll();
        messages_->shown.clear();
        EXPECT_FALSE(c.run(*this, files));
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0], c.message);
        EXPECT_EQ(messages_->shown[0].style, platform::kOkOnly);
        EXPECT_EQ(messages_->shown[0].title, "");  // the program's title
    }
}

TEST_F(RecordFilesTest, RandomRecordLayoutOnDisk) {
    MakeDir("qorm");
    Select(1, "C:\\qorm\\r.dat", 10);
    EXPECT_TRUE(files.CreateEmptyFile());
    EXPECT_TRUE(files.OpenRandom());
    files.RecNo = 2;
    files.WriteBuffer[1] = "abc";
    EXPECT_TRUE(files.WriteRecord());
    files.Close(1);

    // Record 2 starts at byte 10, so writing only it gives a 20-byte file whose first record is
    // the gap in front of it.
    const std::string bytes = ReadBytes(OnC("qorm/r.dat"));
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(10), std::string("\x03\x00"
                                            "abc\0\0\0\0\0",
                                            10));
    // Checks the same bytes through an external hex dump of 7 bytes from offset 10, independent of
    // ReadBytes.
    FILE* p = popen(("xxd -s 10 -l 7 " + OnC("qorm/r.dat")).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[128] = {};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pclose(p);
    EXPECT_NE(std::string(line).find("0300 6162 6300 00"), std::string::npos) << line;
    EXPECT_TRUE(Texts().empty());
}

// Rewriting a record clears its old tail. Reading the gap record or a record past the end succeeds
// with "", with no message.
TEST_F(RecordFilesTest, RandomRecordsReadBackAndPastTheEndAreEmpty) {
    MakeDir("qorm");
    Select(1, "C:\\qorm\\r.dat", 10);
    files.CreateEmptyFile();
    files.OpenRandom();
    files.RecNo = 2;
    files.WriteBuffer[1] = "abcdefgh";
    files.WriteRecord();
    // A shorter text over a longer one: the old tail must not come back.
    files.WriteBuffer[1] = "xyz";
    files.WriteRecord();
    EXPECT_EQ(ReadBytes(OnC("qorm/r.dat")).substr(10), std::string("\x03\x00xyz\0\0\0\0\0", 10));

    files.ReadBuffer[1] = "stale";
    files.RecNo = 2;
    EXPECT_TRUE(files.ReadRecord());
    EXPECT_EQ(files.ReadBuffer[1], "xyz");
    files.RecNo = 1;  // the gap before record 2
    EXPECT_TRUE(files.ReadRecord());
    EXPECT_EQ(files.ReadBuffer[1], "");
    files.ReadBuffer[1] = "stale";
    files.RecNo = 30;
    EXPECT_TRUE(files.ReadRecord());
    EXPECT_EQ(files.ReadBuffer[1], "");
    EXPECT_TRUE(Texts().empty());
}

// A tail is placed at the end of the record after the padding, and reading back returns only the
// text. When text, the two-byte length and the tail exceed the record (7 + 2 + 2 = 11, or 0 + 2 +
// 9 = 11, against 10), the result is "".
TEST(RandomRecordBytes, ATailSitsAfterThePaddingAndLeavesTheTextAlone) {
    const std::string record = records::RandomRecordBytes("abc", 10, "TT");
    EXPECT_EQ(record, std::string("\x03\x00" "abc\0\0\0TT", 10));
    int error = -1;
    EXPECT_EQ(records::RandomRecordText(record, 10, error), "abc");
    EXPECT_EQ(error, 0);
    // Seven bytes of text fit a record of ten only without the tail: no record.
    EXPECT_EQ(records::RandomRecordBytes("abcdefg", 10), std::string("\x07\x00" "abcdefg\0", 10));
    EXPECT_EQ(records::RandomRecordBytes("abcdefg", 10, "TT"), "");
    EXPECT_EQ(records::RandomRecordBytes("", 10, std::string(9, 'T')), "");
}

TEST_F(RecordFilesTest, FailedReadKeepsTheEarlierText) {
    MakeDir("qorm");
    Select(1, "C:\\qorm\\r.dat", 10);
    // The file does not exist yet, so this open shows a message, which is then cleared.
    files.OpenRandom();
    messages_->shown.clear();
    files.RecNo = 1;
    files.WriteBuffer[1] = "$one";
    files.WriteRecord();
    files.ReadRecord();
    EXPECT_EQ(files.ReadBuffer[1], "$one");
    // A negative record number fails with error 63 and leaves ReadBuffer holding the earlier
    // record.
    files.RecNo = -3;
    EXPECT_FALSE(files.ReadRecord());
    EXPECT_EQ(files.ReadBuffer[1], "$one");
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "Errore di lettura tipo  63 nel file C:\\qorm\\r.dat al record -3"});
}

// A length of 255 exceeds the 8 text bytes a 10-byte record holds, which gives error 59. A length
// of 5 with only 2 bytes present, or a record 2 of one byte, gives 62. Nothing past the file is
// read, and ReadBuffer keeps "before".
TEST_F(RecordFilesTest, DamagedRandomRecordsFailWithoutOverreading) {
    struct Case {
        const char* name;
        std::string bytes;
        int recNo;
        const char* message;
    };
    const Case cases[] = {
        {"length above the record", std::string("\xFF\x00xxxxxxxx", 10), 1,
         "Errore di lettura tipo  59 nel file C:\\qorm\\d.dat al record  1"},
        {"text cut by the end of the file",
         std::string("\x05\x00"
                     "ab",
                     4),
         1, "Errore di lettura tipo  62 nel file C:\\qorm\\d.dat al record  1"},
        {"one byte of a record", std::string(10, '\0') + "\x01", 2,
         "Errore di lettura tipo  62 nel file C:\\qorm\\d.dat al record  2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(OnC("qorm/d.dat"), c.bytes);
        messages_->shown.clear();
        Select(1, "C:\\qorm\\d.dat", 10);
        files.OpenRandom();
        files.ReadBuffer[1] = "before";
        files.RecNo = static_cast<std::int16_t>(c.recNo);
        EXPECT_FALSE(files.ReadRecord());
        EXPECT_EQ(files.ReadBuffer[1], "before");
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
    }
}

// Opening a missing random file shows one message but still creates and opens it empty, so later
// reads return "" without another message.
TEST_F(RecordFilesTest, OpenRandomOnMissingFileReportsOnceAndCreatesIt) {
    MakeDir("qorm");
    Select(2, "C:\\qorm\\new.dat", 200);
    EXPECT_FALSE(files.OpenRandom());
    EXPECT_EQ(Texts(),
              std::vector<std::string>{"Errore tipo  53 nell'apertura del file C:\\qorm\\new.dat"});
    EXPECT_TRUE(files.IsOpen(2));
    EXPECT_EQ(files.Length(2), 0);
    files.RecNo = 4;
    EXPECT_TRUE(files.ReadRecord());
    EXPECT_EQ(files.ReadBuffer[2], "");
    EXPECT_EQ(Texts().size(), 1u);
}

// A random file that an open creates takes the mode the umask gives, outside a folder shared by
// group.
TEST_F(RecordFilesTest, ACreatedRandomFileTakesTheUmasksMode) {
    MakeDir("qorm");
    const testsupport::UmaskSetting permissive(0);
    const std::string local = OnC("qorm/p.dat");
    Select(4, "C:\\qorm\\p.dat", 10);
    files.OpenRandom();
    struct stat st {};
    ASSERT_EQ(stat(local.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    EXPECT_TRUE(files.IsOpen(4));
    files.Close(4);
}

// Unlike OpenRandom, OpenBinary creates a missing file with no message.
TEST_F(RecordFilesTest, OpenBinaryCreatesMissingFileSilently) {
    MakeDir("qorm");
    Select(6, "C:\\qorm\\none.tmp", 10);
    EXPECT_TRUE(files.OpenBinary());
    EXPECT_TRUE(std::filesystem::exists(OnC("qorm/none.tmp")));
    EXPECT_TRUE(Texts().empty());
}

// CreateEmptyFile cuts an already open file to zero bytes and leaves its slot closed.
TEST_F(RecordFilesTest, CreateEmptyFileCutsAndLeavesTheSlotClosed) {
    WriteBytes(OnC("qorm/r.dat"), std::string(30, 'x'));
    Select(1, "C:\\qorm\\r.dat", 10);
    files.OpenRandom();
    EXPECT_TRUE(files.CreateEmptyFile());
    EXPECT_FALSE(files.IsOpen(1));
    EXPECT_EQ(std::filesystem::file_size(OnC("qorm/r.dat")), 0u);
    EXPECT_TRUE(Texts().empty());
}

// Opening discards the old content. The lower-case drive in the path is accepted, and the line is
// written as C, :, CR, LF.
TEST_F(RecordFilesTest, SequentialLinesEndWithCrLfAndOpeningReplaces) {
    WriteBytes(OnC("disco.ute"), "old content that must go");
    Select(10, "c:\\disco.ute");
    EXPECT_TRUE(files.OpenSequential());
    files.WriteBuffer[10] = "C:";
    EXPECT_TRUE(files.WriteSequential());
    files.Close(10);
    EXPECT_EQ(ReadBytes(OnC("disco.ute")), "\x43\x3A\x0D\x0A");
}

// With 3200 bytes and records of 1500, record 2 is bytes 1500–2999. Record 3 starts at 3000 and
// returns the 200 bytes that are there. Record 4 would start at 4500, past the end, so it fails
// with 62 and leaves record 3 in the buffer.
TEST_F(RecordFilesTest, BinaryRecordsArePlainRuns) {
    std::string bytes;
    for (int i = 0; i < 3200; ++i) bytes += static_cast<char>('A' + i % 23);
    WriteBytes(OnC("qorm/lulf.tmp"), bytes);
    Select(7, "C:\\qorm\\lulf.tmp", 1500);
    files.OpenBinary();
    files.BinRecNo = 2;
    EXPECT_TRUE(files.ReadBinaryRecord());
    EXPECT_EQ(files.ReadBuffer[7], bytes.substr(1500, 1500));
    // The third record starts inside the file: the bytes that are there.
    files.BinRecNo = 3;
    EXPECT_TRUE(files.ReadBinaryRecord());
    EXPECT_EQ(files.ReadBuffer[7], bytes.substr(3000));
    // The fourth starts past the end: the message, and the buffer keeps record 3.
    files.BinRecNo = 4;
    EXPECT_FALSE(files.ReadBinaryRecord());
    EXPECT_EQ(files.ReadBuffer[7], bytes.substr(3000));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Errore di lettura tipo  62 nel file binario "
                                                "C:\\qorm\\lulf.tmp al record  4"});
}

// Opening a slot that is already open closes the first file and switches to the second, with no
// message.
TEST_F(RecordFilesTest, ReopeningASlotSwitchesFilesWithoutAMessage) {
    WriteBytes(OnC("qorm/a.tmp"), "AAAA");
    WriteBytes(OnC("qorm/b.tmp"), "BBBB");
    Select(6, "C:\\qorm\\a.tmp", 4);
    files.OpenBinary();
    Select(6, "C:\\qorm\\b.tmp", 4);
    EXPECT_TRUE(files.OpenBinary());
    files.BinRecNo = 1;
    files.ReadBinaryRecord();
    EXPECT_EQ(files.ReadBuffer[6], "BBBB");
    EXPECT_TRUE(Texts().empty());
}

// BinaryRecordFile opens its own slot, and Read(n) returns the record and also fills ReadBuffer at
// that slot. Its destructor closes the slot. A 4-byte file read with a record length of 10 returns
// the 4 bytes there.
TEST_F(RecordFilesTest, PrinterReadsTheDriveFileAndItsRecords) {
    // The shell writes the drive file as one 4-byte line; a printer reads a 10-byte record.
    WriteBytes(OnC("disco.ute"), "D:\r\n");
    {
        records::BinaryRecordFile drive(files, 10, "c:\\disco.ute", 10);
        EXPECT_TRUE(drive.opened());
        auto rec = drive.Read(1);
        ASSERT_TRUE(rec.has_value());
        EXPECT_EQ(*rec, "D:\r\n");
        EXPECT_EQ(files.ReadBuffer[10], "D:\r\n");
    }
    EXPECT_FALSE(files.IsOpen(10));

    WriteBytes(OnC("qorm/dipm.tmp"), std::string(300, '1') + std::string(300, '2'));
    records::BinaryRecordFile data(files, 6, "C:\\qorm\\dipm.tmp", 300);
    // Reads go to the object's own slot 6 even when FileNo points elsewhere, and they set BinRecNo
    // to the record read.
    files.FileNo = 10;  // another caller moved the current slot in between
    auto second = data.Read(2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, std::string(300, '2'));
    EXPECT_EQ(files.BinRecNo, 2);
    EXPECT_FALSE(data.Read(3).has_value());
    EXPECT_EQ(files.ReadBuffer[6], std::string(300, '2'));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Errore di lettura tipo  62 nel file binario "
                                                "C:\\qorm\\dipm.tmp al record  3"});
}

// Another process turns the folder C:\qorm, over and over, between a link to the real folder and
// one out of the drives root that holds files of the same names. In 200 rounds of every open of
// the record procedures (random, binary and sequential files, a random file made when missing,
// the creation of an empty file, the printers' read-only open), nothing outside is created,
// opened, read or written, and whatever is read comes from the real folder.
TEST_F(RecordFilesTest, UnderAFolderTurnedOutOfTheDrivesRootNothingOutsideIsTouched) {
    // Both folders hold r.dat with their mark and b.tmp with its first five characters, so a
    // five-byte binary read gives DENTR and a random read gives DENTRO. Any other text would come
    // from outside.
    const std::string outside = root_ + "/outside";
    const std::string real = OnC("qorm-vera");
    for (const auto& [folder, mark] : {std::pair{outside, "FUORI"}, std::pair{real, "DENTRO"}}) {
        WriteBytes(folder + "/r.dat", records::RandomRecordBytes(mark, 10));
        WriteBytes(folder + "/b.tmp", std::string(mark).substr(0, 5));
    }
    std::filesystem::create_directory_symlink(real, OnC("qorm"));
    const auto read = [](const std::string& text) { return text == "DENTR" || text == "DENTRO"; };
    testsupport::FolderWatch watch(outside);
    int opened = 0;
    {
        // The turner keeps switching the link while the opens run, so an open may fail. Only
        // successful opens check what they read, and `opened` counts them.
        testsupport::LinkTurner turner(OnC("qorm"), outside, real);
        for (int round = 0; round < 200; ++round) {
            SCOPED_TRACE(round);
            Select(1, "C:\\qorm\\r.dat", 10);
            if (files.OpenRandom()) {
                ++opened;
                files.RecNo = 1;
                if (files.ReadRecord()) {
                    EXPECT_PRED1(read, files.ReadBuffer[1]);
                }
            }
            Select(2, "C:\\qorm\\nuovo.dat", 10);
            files.OpenRandom();
            Select(3, "C:\\qorm\\b.tmp", 5);
            files.BinRecNo = 1;
            if (files.OpenBinary() && files.ReadBinaryRecord()) {
                EXPECT_PRED1(read, files.ReadBuffer[3]);
            }
            Select(4, "C:\\qorm\\s.txt");
            files.WriteBuffer[4] = "riga";
            if (files.OpenSequential()) files.WriteSequential();
            Select(5, "C:\\qorm\\vuoto.dat", 10);
            files.CreateEmptyFile();
            {
                records::BinaryRecordFile input(files, 6, "C:\\qorm\\b.tmp", 5);
                if (auto rec = input.Read(1)) {
                    EXPECT_PRED1(read, *rec);
                }
            }
            files.CloseAll();
            // Files made in the real folder are removed so each round creates them again.
            for (const char* made : {"nuovo.dat", "s.txt", "vuoto.dat"})
                std::filesystem::remove(real + "/" + made);
            messages_->shown.clear();
        }
        EXPECT_TRUE(turner.Stop());
    }
    // FolderWatch saw nothing touched outside, and only the two seeded files remain there.
    EXPECT_EQ(watch.Touched(), std::set<std::string>{});
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(outside))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.tmp", "r.dat"}));
    std::cerr << opened << " of 200 random opens went through\n";
}

// Non-negative numbers get a leading blank and negative ones begin with their sign. Whole values
// print without decimals, while fractions keep theirs: 3.0 gives " 3" and 2.5 gives " 2.5".
TEST(MessageNumber, LeadingBlankUnlessNegative) {
    EXPECT_EQ(records::MessageNumber(53), " 53");
    EXPECT_EQ(records::MessageNumber(0), " 0");
    EXPECT_EQ(records::MessageNumber(-2), "-2");
    EXPECT_EQ(records::MessageNumber(3.0), " 3");
    EXPECT_EQ(records::MessageNumber(2.5), " 2.5");
    EXPECT_EQ(records::MessageNumber(-1.5), "-1.5");
}

}  // namespace
