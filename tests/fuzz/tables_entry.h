// Entry point of the table-file harness and its regression replay: the bytes as a table file,
// read record by record through every table form's layout as the forms read them.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/messages.h"
#include "records/record_files.h"
#include "tables/comuni.h"
#include "tables/fortelem.h"
#include "tables/layout.h"
#include "tables/table_file.h"
#include "tables/table_forms.h"

namespace tablesfuzz {

class SilentMessages : public platform::MessageBackend {
  public:
    int Show(const platform::MessageBox& box) override {
        return platform::DefaultAnswer(box.style);
    }
};

// The scratch file the harness writes the bytes to, removed when the process ends.
inline const std::string& ScratchPath() {
    static const struct Scratch {
        std::string path = (std::filesystem::temp_directory_path() /
                            ("qorm-tables-fuzz-" + std::to_string(::getpid()) + ".dat"))
                               .string();
        ~Scratch() {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } scratch;
    return scratch.path;
}

// A form's save of record r over the table's bytes: the bytes a read kept are the file's own, and
// the record written lands in its place with every other byte as it was.
inline void SavedOver(const std::string& table, int recLen, int r,
                      const std::optional<std::string>& read, const std::string& text) {
    if (read != tables::RecordBytesOf(table, recLen, r)) std::abort();
    const std::string record = records::RandomRecordBytes(text, recLen);
    if (record.empty()) std::abort();
    const std::string saved = tables::WithRecord(table, recLen, r, record);
    const auto at = static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(recLen);
    const std::size_t end = at + static_cast<std::size_t>(recLen);
    // Before the record: the table's bytes, then zeros where the table ended; after it: the rest
    // of the table.
    std::string before = table.substr(0, at);
    before.resize(at, '\0');
    const std::string after = table.size() > end ? table.substr(end) : std::string();
    if (saved.size() != end + after.size() || saved.compare(0, at, before) != 0 ||
        saved.compare(at, static_cast<std::size_t>(recLen), record) != 0 ||
        saved.compare(end, std::string::npos, after) != 0 ||
        tables::RecordBytesOf(saved, recLen, r) != record)
        std::abort();
    int error = 0;
    if (records::RandomRecordText(record, recLen, error) != text || error != 0) std::abort();
}

// Every record a form can reach is read, cut into its boxes, given its list text and joined back;
// a joined text never exceeds the layout or the record, and re-cutting it gives the same boxes.
// The first records are also saved back over the table's bytes.
inline void TableFile(const std::uint8_t* data, std::size_t size) {
    platform::SetMessageBackend(std::make_shared<SilentMessages>());
    const std::string& path = ScratchPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string table(reinterpret_cast<const char*>(data), size);
    using Spec = tables::BrowserSpec (*)();
    for (Spec make : {Spec{tables::BanksSpec}, Spec{tables::ConcessionsSpec},
                      Spec{tables::InpsOfficesSpec}, Spec{tables::InailOfficesSpec},
                      Spec{tables::AllowanceTablesSpec}, Spec{tables::TelematicSubjectsSpec}}) {
        const tables::BrowserSpec spec = make();
        const int boxes = static_cast<int>(spec.boxes.size());
        records::RecordFiles files;
        files.FileNo = 1;
        files.FilePath[1] = path;
        files.RecLen[1] = static_cast<std::int16_t>(spec.recLen);
        if (!files.OpenRandom()) continue;
        // Records past the end read as empty texts; one of them is enough.
        const int inFile = static_cast<int>(size / static_cast<std::size_t>(spec.recLen)) + 1;
        const int last = std::min(std::max(spec.listLimit, spec.nextLimit), inFile);
        for (int r = 1; r <= last; ++r) {
            files.RecNo = static_cast<std::int16_t>(r);
            if (!files.ReadRecord()) continue;
            const std::string& text = files.ReadBuffer[1];
            const tables::CutRecord cut = tables::CutRecordText(spec.layout, text, boxes);
            if (spec.listText) (void)spec.listText(cut);
            const std::string joined = tables::JoinRecordText(spec.layout, cut.boxes, cut.kept);
            if (joined.size() > static_cast<std::size_t>(spec.layout.Length()) ||
                joined.size() + 2 > static_cast<std::size_t>(spec.recLen))
                std::abort();
            const tables::CutRecord again = tables::CutRecordText(spec.layout, joined, boxes);
            for (int b = 1; b <= boxes; ++b)
                if (tables::TrimRight(again.boxes[b]) != tables::TrimRight(cut.boxes[b]))
                    std::abort();
            if (r <= 4) SavedOver(table, spec.recLen, r, files.ReadBytes[1], joined);
        }
    }
    // The same bytes as the municipality archive: searches, a save's record and the name index.
    records::RecordFiles files;
    files.FileNo = 2;
    files.FilePath[2] = path;
    files.RecLen[2] = tables::kComuniRecLen;
    if (!files.OpenRandom()) return;
    const int n = std::min(tables::ComuneRecordCount(files.Length(2)), 64);
    std::vector<std::string> names(static_cast<std::size_t>(n) + 1);
    std::vector<int> numbers(static_cast<std::size_t>(n) + 1, 0);
    for (int r = 1; r <= n; ++r) {
        files.RecNo = static_cast<std::int16_t>(r);
        if (!files.ReadRecord()) continue;
        const std::string& text = files.ReadBuffer[2];
        const tables::ComuneFields f = tables::CutComune(text);
        if (tables::JoinComune(f).size() != 185) std::abort();
        for (int c = 1; c <= 5; ++c)
            (void)tables::ComuneMatches(f, static_cast<tables::Criterion>(c), f[3].substr(0, 2));
        (void)tables::RegionName(f[6]);
        if (tables::InUse(text)) {
            names[static_cast<std::size_t>(r)] = f[3];
            numbers[static_cast<std::size_t>(r)] = r;
        }
    }
    const std::vector<int> order = tables::ShellSortByName(names, numbers);
    if (order.size() != static_cast<std::size_t>(n)) std::abort();
}

}  // namespace tablesfuzz
