// The sample office for each run of the payslip printer: the sample records and template on
// drive C, and a viewer that only notes what it was given.
#pragma once

#include <unistd.h>

#include <cstdio>

#include "../printer_env.h"

#include "tests/support/run_command.h"

class LulEnv : public PrinterEnv {
  public:
    void SetUp() override {
        PrinterEnv::SetUp();
        namespace fs = std::filesystem;
        const std::string samples = std::string(QORM_SOURCE_DIR) + "/samples";
        fs::copy_file(samples + "/qorm/cedn.tmp", Qorm("cedn.tmp"));
        fs::copy_file(samples + "/qorm/lulf.tmp", Qorm("lulf.tmp"));
        fs::copy_file(samples + "/ced1.pdf", Qorm("formbank/ced1.pdf"));
        Write(root_ + "/drives/c/disco.ute", "C:\r\n");
        RecordViewer();
    }

    // The sample company's document ("Lul Caffè Lung .pdf", UTF-8 on disk).
    std::string Output() const { return root_ + "/prog/COPIEPDF/Lul Caff\xC3\xA8 Lung .pdf"; }

    // Standard output of a command.
    static std::string Capture(const std::string& command) {
        return testsupport::RunCommand(command).output;
    }
    static std::string Quoted(const std::string& path) { return "'" + path + "'"; }

    int Pages(const std::string& pdf) const {
        const std::string info = Capture("pdfinfo " + Quoted(pdf) + " 2>/dev/null");
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    std::string Text(const std::string& pdf) const {
        return Capture("pdftotext -layout " + Quoted(pdf) + " - 2>/dev/null");
    }
    static int Occurrences(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};
