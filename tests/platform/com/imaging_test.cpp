// COM start-up and the imaging factory: decoding by content, the safety limits, drawing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/imaging.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "support/test_support.h"

namespace {

using testsupport::InputPath;
using testsupport::ToDevicePath;

TEST(ComTest, StartUpIsCountedPerCall)
{
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, 0x2), E_INVALIDARG); // the device has no apartments
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &object),
              S_OK);
    ASSERT_NE(object, nullptr);
    static_cast<IImagingFactory*>(object)->Release();
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &object),
              CO_E_NOTINITIALIZED);
}

class ImagingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        void* object = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &object),
                  S_OK);
        factory = static_cast<IImagingFactory*>(object);
    }
    void TearDown() override
    {
        if (factory)
            factory->Release();
        CoUninitialize();
    }

    HRESULT Load(const std::filesystem::path& path, IImage** image)
    {
        return factory->CreateImageFromFile(ToDevicePath(path).c_str(), image);
    }

    IImagingFactory* factory = nullptr;
};

TEST_F(ImagingTest, CreationChecksItsArguments)
{
    void* object = &object;
    int outer = 0;
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, reinterpret_cast<IUnknown*>(&outer), CLSCTX_INPROC_SERVER,
                               IID_IImagingFactory, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(IID_IImage, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImage, &object),
              E_NOINTERFACE);
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, nullptr),
              E_POINTER);

    // The factory answers for IUnknown too, and counts references.
    void* unknown = nullptr;
    ASSERT_EQ(factory->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(factory));
    EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 1u);
    EXPECT_EQ(factory->CreateImageFromFile(nullptr, nullptr), E_POINTER);
}

// Every format decodes by its content, whatever the file's name says.
TEST_F(ImagingTest, DecodesTheDeviceFormats)
{
    struct Case {
        const char* file;
        UINT width, height;
        // clang-format off
    } cases[] = {
        {"icons/alpha.png", 4, 1},
        {"icons/grey_5x4.jpg", 5, 4},
        {"icons/keyed.gif", 3, 1},
        {"icons/blue_3x2.bmp", 3, 2},
        {"icons/wide_4096x1.png", 4096, 1},
    };
    // clang-format on
    testsupport::ScratchDir scratch;
    for (const Case& c : cases) {
        for (const std::filesystem::path& path : {InputPath(c.file), scratch / "renamed.txt"}) {
            if (path.filename() == "renamed.txt")
                std::filesystem::copy_file(InputPath(c.file), path, std::filesystem::copy_options::overwrite_existing);
            IImage* image = nullptr;
            ASSERT_EQ(Load(path, &image), S_OK) << path;
            ImageInfo info{};
            EXPECT_EQ(image->GetImageInfo(&info), S_OK);
            EXPECT_EQ(info.Width, c.width) << c.file;
            EXPECT_EQ(info.Height, c.height) << c.file;
            image->Release();
        }
    }
}

TEST_F(ImagingTest, RefusesWhatItMustNotDecode)
{
    testsupport::ScratchDir scratch;
    const auto fifo = scratch / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(scratch / "folder.png");
    struct Case {
        std::filesystem::path path;
        HRESULT expected;
        // clang-format off
    } cases[] = {
        {scratch / "missing.png", HRESULT_FROM_WIN32(2)},
        {fifo, E_ACCESSDENIED},
        // would wait for a writer forever if opened plainly
        {"/dev/zero", E_ACCESSDENIED},
        {scratch / "folder.png", E_ACCESSDENIED},
        {InputPath("malformed/icons/claims_5000x5000.png"), E_OUTOFMEMORY},
        {InputPath("malformed/icons/wide_4097x1.png"), E_OUTOFMEMORY},
        {InputPath("malformed/icons/not_an_image.png"), E_FAIL},
        {InputPath("malformed/icons/truncated.png"), E_FAIL},
    };
    // clang-format on
    for (const Case& c : cases) {
        IImage* image = reinterpret_cast<IImage*>(&scratch);
        EXPECT_EQ(Load(c.path, &image), c.expected) << c.path;
        EXPECT_EQ(image, nullptr) << c.path;
    }
}

// The peaks of this process's address space (VmPeak) and resident size (VmHWM), in kilobytes.
struct Peaks {
    long space = -1;
    long resident = -1;
};

Peaks ReadPeaks()
{
    Peaks peaks;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        long kilobytes = 0;
        if (!(fields >> key >> kilobytes))
            continue;
        if (key == "VmPeak:")
            peaks.space = kilobytes;
        else if (key == "VmHWM:")
            peaks.resident = kilobytes;
    }
    return peaks;
}

// Files of a few bytes whose chunks claim up to a gigabyte are refused before the PNG library
// reserves (and clears) what they claim. The peaks are those of a child process forked for the
// loads: it starts at the parent's present size, whatever peak earlier tests reached, so any
// reservation on the way shows as growth, touched or not.
TEST_F(ImagingTest, ChunksClaimingMoreThanTheFileCostNothing)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(InputPath("image-corpus/png/crashers")))
        if (entry.path().filename().string().rfind("huge_", 0) == 0)
            files.push_back(entry.path());
    ASSERT_GT(files.size(), 10u);
    // One sound picture first, so that the image readers are loaded before the measurement.
    IImage* image = nullptr;
    ASSERT_EQ(Load(InputPath("icons/opaque_2x3.png"), &image), S_OK);
    image->Release();

    struct Report {
        int refused = 0;
        long spaceGrowth = -1;
        long residentGrowth = -1;
    };
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        Report report;
        const Peaks before = ReadPeaks();
        for (const auto& path : files) {
            IImage* loaded = nullptr;
            report.refused += Load(path, &loaded) == E_FAIL && !loaded;
        }
        const Peaks after = ReadPeaks();
        if (before.space >= 0 && after.space >= 0)
            report.spaceGrowth = after.space - before.space;
        if (before.resident >= 0 && after.resident >= 0)
            report.residentGrowth = after.resident - before.resident;
        const bool sent = write(channel[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    Report report;
    const ssize_t got = read(channel[0], &report, sizeof report);
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof report));
    EXPECT_EQ(report.refused, static_cast<int>(files.size())) << "each file gives E_FAIL and no image";
    ASSERT_GE(report.spaceGrowth, 0);
    ASSERT_GE(report.residentGrowth, 0);
    EXPECT_LT(report.spaceGrowth, 64 * 1024) << "kilobytes of address space reserved";
    EXPECT_LT(report.residentGrowth, 64 * 1024) << "kilobytes made resident";
}

// Drawn at its own size with its alpha: out = (src * a + dst * (255 - a) + 127) / 255.
TEST_F(ImagingTest, DrawBlendsByAlpha)
{
    IImage* image = nullptr;
    ASSERT_EQ(Load(InputPath("icons/alpha.png"), &image), S_OK);
    gdi::Surface surface(6, 2, false, 0xFF204060);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    const RECT box{1, 1, 5, 2};
    EXPECT_EQ(image->Draw(dc, &box, nullptr), S_OK);
    EXPECT_EQ(surface.At(0, 1), 0xFF204060u);
    EXPECT_EQ(surface.At(1, 1), 0xFFFF0000u); // opaque red
    // Blue at 128 over (32, 64, 96): (32 * 127 + 127) / 255 = 16, (64 * 127 + 127) / 255 = 32,
    // (255 * 128 + 96 * 127 + 127) / 255 = 176.
    EXPECT_EQ(surface.At(2, 1), 0xFF1020B0u);
    EXPECT_EQ(surface.At(3, 1), 0xFF204060u); // fully transparent
    // Green at 64: (32 * 191 + 127) / 255 = 24, (255 * 64 + 64 * 191 + 127) / 255 = 112,
    // (96 * 191 + 127) / 255 = 72.
    EXPECT_EQ(surface.At(4, 1), 0xFF187048u);
    EXPECT_EQ(surface.At(5, 1), 0xFF204060u);
    EXPECT_EQ(surface.At(1, 0), 0xFF204060u);

    // Off the surface's edges nothing is written beyond it.
    const RECT off{-2, -1, 2, 1};
    EXPECT_EQ(image->Draw(dc, &off, nullptr), S_OK);
    EXPECT_EQ(surface.At(0, 0), 0xFF204060u); // the transparent third pixel
    EXPECT_EQ(surface.At(1, 0), 0xFF187048u);
    const RECT source{0, 0, 1, 1};
    EXPECT_EQ(image->Draw(dc, &box, &source), E_NOTIMPL);
    EXPECT_EQ(image->Draw(nullptr, &box, nullptr), E_INVALIDARG);
    DeleteDC(dc);
    EXPECT_EQ(image->Release(), 0u);
}

} // namespace
