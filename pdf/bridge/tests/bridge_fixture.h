// The bridge tests' common fixture: a folder with the test PDFs and open documents that are
// closed again after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_internal.h"
#include "pdf_fixtures.h"

class BridgeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = pdftest::tempDir();
        textPdf_ = pdftest::writeTextPdf(dir_);
        useGenerousZoneinfo();
    }

    // The engine's budget reads a fixed "/proc/zoneinfo" with 4 GiB free, whatever the machine.
    static void useGenerousZoneinfo() {
        static const std::string root = [] {
            const std::string dir = pdftest::tempDir();
            pdftest::writeZoneinfo(dir, "nr_free_pages 1048576\n");
            return dir;
        }();
        setenv("QZ_TEST_ROOT", root.c_str(), 1);
    }

    void TearDown() override {
        for (long ref : opened_) closePDFFile(ref);
    }

    long open(const std::string& path) {
        long ref = 0;
        EXPECT_EQ(openPDFFile(path.c_str(), "", &ref), 0) << path;
        if (ref != 0) opened_.push_back(ref);
        return ref;
    }

    void close(long ref) {
        closePDFFile(ref);
        std::erase(opened_, ref);
    }

    static FOXITDOCUMENT* record(long ref) { return pdfbridge::recordOf(ref); }

    static inline std::string dir_;
    static inline std::string textPdf_;
    std::vector<long> opened_;
};
