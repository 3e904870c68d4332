// Reads the file ID, the XMP stream position and the contents-ID tag of a large PDF (made here)
// with the library, and compares the time with pdfinfo and qpdf --show-object=trailer on the
// same file, and the peak memory with a file a tenth of the size. Two forms: a classic table, and
// a cross-reference stream with the catalog in an object stream.
// usage: pdf_metadata_bench [MEGABYTES=200] [RUNS=20] [WORKDIR=$TMPDIR]
// Prints figures; not run by CTest. Build it in a Release tree for meaningful numbers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ChildProcess.h"
#include "metadata/ContentsIDTag.h"
#include "QNPdfLib/PdfCodec.h"
#include "QNPdfLib/PdfFile.h"
#include "common/QNFileHandle.h"
#include "common/QNFileHandleUtil.h"

namespace {
using Clock = std::chrono::steady_clock;
const std::string kFileID = "00112233445566778899aabbccddeeff";

// A PDF of about `megabytes` MB: catalog, pages, XMP with the tag and document information at
// the start, one page per megabyte with an incompressible content stream, a classic table last.
// With `objectStreams`, catalog, pages, document information and page objects sit in one object
// stream and a cross-reference stream ends the file, as most writers since PDF 1.5 do.
void makePdf(const std::string& path, int megabytes, bool objectStreams)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::size_t> offsets(5 + 2 * megabytes, 0);
    std::size_t at = 0;
    const auto put = [&](const std::string& text) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        at += text.size();
    };
    const auto object = [&](int number, const std::string& body) {
        offsets[number] = at;
        put(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
    };
    put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    std::string kids;
    for (int i = 0; i < megabytes; ++i) {
        kids += std::to_string(5 + 2 * i) + " 0 R ";
    }
    const int streamNumber = 5 + 2 * megabytes;
    std::vector<std::pair<int, std::string>> packed; // object stream members: number, body
    const auto small = [&](int number, const std::string& body) {
        if (objectStreams) {
            packed.emplace_back(number, body);
        } else {
            object(number, body);
        }
    };
    small(1, "<</Type/Catalog/Pages 2 0 R/Metadata 3 0 R>>");
    small(2, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(megabytes) + ">>");
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><qnns:cid>" +
                            ContentsIDTag::encode("C0001234", kFileID) + "</qnns:cid></x:xmpmeta>";
    object(3, "<</Type/Metadata/Subtype/XML/Length " + std::to_string(xmp.size()) + ">>stream\n" + xmp + "\nendstream");
    small(4, "<</Title(Benchmark)/Author(Vellum)>>");
    std::mt19937_64 random(42);
    std::string block(1 << 20, '\0');
    for (int i = 0; i < megabytes; ++i) {
        small(5 + 2 * i,
              "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents " + std::to_string(6 + 2 * i) + " 0 R>>");
        for (std::size_t j = 0; j < block.size(); j += 8) {
            const std::uint64_t value = random();
            std::copy_n(reinterpret_cast<const char*>(&value), 8, block.begin() + static_cast<std::ptrdiff_t>(j));
        }
        offsets[6 + 2 * i] = at;
        put(std::to_string(6 + 2 * i) + " 0 obj\n<</Length " + std::to_string(block.size()) + ">>stream\n");
        put(block);
        put("\nendstream\nendobj\n");
    }
    const std::string trailer = "/Root 1 0 R/Info 4 0 R/ID[<" + kFileID + "><" + kFileID + ">]";
    if (!objectStreams) {
        const std::size_t xref = at;
        put("xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n");
        for (std::size_t n = 1; n < offsets.size(); ++n) {
            char line[24];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
            put(line);
        }
        put("trailer\n<</Size " + std::to_string(offsets.size()) + trailer + ">>\nstartxref\n" + std::to_string(xref) +
            "\n%%EOF\n");
        return;
    }
    std::string header, bodies;
    std::vector<int> index(offsets.size() + 2, -1);
    for (std::size_t i = 0; i < packed.size(); ++i) {
        header += std::to_string(packed[i].first) + " " + std::to_string(bodies.size()) + " ";
        bodies += packed[i].second + "\n";
        index[packed[i].first] = static_cast<int>(i);
    }
    const std::string data = QNPdfLib::Deflate(QNPdfLib::BinaryData(header + bodies)).GetDataByString();
    const std::size_t streamAt = at;
    put(std::to_string(streamNumber) + " 0 obj\n<</Type/ObjStm/N " + std::to_string(packed.size()) + "/First " +
        std::to_string(header.size()) + "/Filter/FlateDecode/Length " + std::to_string(data.size()) + ">>stream\n" +
        data + "\nendstream\nendobj\n");
    // The cross-reference stream: W [1 4 2], one row per object, itself last.
    const int size = streamNumber + 2;
    const std::size_t xrefAt = at;
    std::string rows;
    for (int n = 0; n < size; ++n) {
        std::uint32_t type = 1, second = 0, third = 0;
        if (n == 0) {
            type = 0;
        } else if (index[n] >= 0) {
            type = 2;
            second = static_cast<std::uint32_t>(streamNumber);
            third = static_cast<std::uint32_t>(index[n]);
        } else {
            second = static_cast<std::uint32_t>(n == streamNumber ? streamAt : n == size - 1 ? xrefAt : offsets[n]);
        }
        rows += static_cast<char>(type);
        for (int shift = 24; shift >= 0; shift -= 8) {
            rows += static_cast<char>(second >> shift);
        }
        rows += static_cast<char>(third >> 8);
        rows += static_cast<char>(third);
    }
    const std::string table = QNPdfLib::Deflate(QNPdfLib::BinaryData(rows)).GetDataByString();
    put(std::to_string(size - 1) + " 0 obj\n<</Type/XRef/Size " + std::to_string(size) + "/W[1 4 2]" + trailer +
        "/Filter/FlateDecode/Length " + std::to_string(table.size()) + ">>stream\n" + table +
        "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n");
}

// What registration reads with the library: file ID, XMP position, then the tag from there.
std::string readWithLibrary(const std::string& path)
{
    QNPdfLib::PdfFile file;
    file.open(path, QNPdfLib::DataProviderMemoryMapFile);
    const std::string fileID = file.getFileID()[0];
    const std::uint32_t xmp = file.getXmpMetaDataStream()->startOffset();
    file.close();
    QNFileHandle handle(path, QNFileHandle::Mode::Read);
    handle.seekToFileOffset(xmp);
    const std::int64_t tag = QNFileHandleUtil::find(std::string("<qnns:cid>"), handle);
    handle.seekToFileOffset(tag + 10);
    const QNBytes value = handle.readDataOfLength(ContentsIDTag::kTagLength);
    return ContentsIDTag::decode(std::string(value.begin(), value.end()), fileID);
}

double millisecondsPerRun(int runs, const std::function<void()>& action)
{
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        action();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / runs;
}

std::string selfPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Runs a program and returns its exit status and its first output line.
std::pair<int, std::string> capture(const std::vector<std::string>& args)
{
    ChildProcess::Options options;
    options.searchPath = true;
    options.error = ChildProcess::Stream::inherit();
    try {
        const ChildResult result = RunChild(args, options);
        return {result.exitCode(), result.output.substr(0, result.output.find('\n'))};
    } catch (const std::system_error&) {
        return {-1, ""};
    }
}

// A child's peak memory as the kernel counts it is at least its parent's size at the fork, so
// programs are measured through a fresh, small copy of this one (--measure), which forks them.
int measureChild(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The high-water mark of this process image alone (VmHWM), in KiB.
long ownPeakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

long peakKiB(const std::vector<std::string>& args)
{
    const auto [status, text] = capture(args);
    return status == 0 ? std::atol(text.c_str()) : -1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--measure") {
        return measureChild(argv + 2);
    }
    if (argc > 2 && std::string(argv[1]) == "--library") {
        readWithLibrary(argv[2]);
        std::printf("%ld\n", ownPeakKiB());
        return 0;
    }
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = argc > 3 ? argv[3] : (tmp ? tmp : "/tmp");
    const int smallMegabytes = std::max(1, megabytes / 10);
    const std::string self = selfPath();
    for (const bool objectStreams : {false, true}) {
        const std::string form = objectStreams ? "objstm" : "classic";
        const std::string big = dir + "/vellum-bench-" + form + "-" + std::to_string(megabytes) + "mb.pdf";
        const std::string small = dir + "/vellum-bench-" + form + "-" + std::to_string(smallMegabytes) + "mb.pdf";
        std::printf("== %s: %s\n", form.c_str(),
                    objectStreams ? "catalog in an object stream, cross-reference stream" : "classic table");
        std::printf("making %d MB and %d MB PDFs in %s ...\n", megabytes, smallMegabytes, dir.c_str());
        makePdf(big, megabytes, objectStreams);
        makePdf(small, smallMegabytes, objectStreams);
        std::printf("file: %s (%.1f MB)\n", big.c_str(), std::filesystem::file_size(big) / 1e6);
        std::printf("contents ID read back: %s\n", readWithLibrary(big).c_str());

        const double library = millisecondsPerRun(runs, [&] { readWithLibrary(big); });
        int pdfinfoStatus = 0;
        const double pdfinfo = millisecondsPerRun(runs, [&] { pdfinfoStatus = capture({"pdfinfo", big}).first; });
        int qpdfStatus = 0;
        const double qpdf = millisecondsPerRun(runs, [&] {
            qpdfStatus = capture({"qpdf", "--show-object=trailer", big}).first;
        });
        const double baseline = millisecondsPerRun(runs, [&] { capture({"true"}); });

        std::printf("\nper run, mean of %d:\n", runs);
        std::printf("  library (file ID, XMP offset, tag) %9.3f ms\n", library);
        std::printf("  pdfinfo                            %9.3f ms%s  (library is %.0fx faster)\n", pdfinfo,
                    pdfinfoStatus == 0 ? "" : " [failed]", pdfinfo / library);
        std::printf("  qpdf --show-object=trailer         %9.3f ms%s  (library is %.0fx faster)\n", qpdf,
                    qpdfStatus == 0 ? "" : " [failed]", qpdf / library);
        std::printf("  (starting any program here costs  %9.3f ms)\n", baseline);
        std::printf("\npeak resident memory (whole process):\n");
        std::printf("  library, %4d MB file  %8ld KiB\n", smallMegabytes, peakKiB({self, "--library", small}));
        std::printf("  library, %4d MB file  %8ld KiB\n", megabytes, peakKiB({self, "--library", big}));
        std::printf("  pdfinfo, %4d MB file  %8ld KiB\n", megabytes, peakKiB({self, "--measure", "pdfinfo", big}));
        std::printf("  qpdf,    %4d MB file  %8ld KiB\n\n", megabytes,
                    peakKiB({self, "--measure", "qpdf", "--show-object=trailer", big}));
        std::filesystem::remove(big);
        std::filesystem::remove(small);
    }
    return 0;
}
