// CCDWriter against stand-in cdrecord and mkisofs scripts that record
// their arguments and print canned outputs, and one real mkisofs run.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ZorbUtils.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tempdir.h"

using ZorbUtils::CCDDriveInfo;
using ZorbUtils::CCDWriter;
using testsupport::ReadFile;
using testsupport::TempDir;
using V = std::vector<std::string>;

namespace {

// Both stand-ins write their path and arguments (NUL-separated) to
// calls/NNNN and the listing of $TMPDIR to seen/NNNN. cdrecord finds the
// step from its arguments, prints scan.txt or msinfo.txt and exits with 3
// when a file fail-<step> exists; mkisofs writes the image unless
// fail-mkisofs exists.
const char kRecord[] = R"(#!/bin/sh
d=${0%/*}
n=$(ls "$d/calls" | wc -l)
n=$(printf %04d "$n")
printf '%s\0' "$0" "$@" > "$d/calls/$n"
ls "$TMPDIR" > "$d/seen/$n" 2>/dev/null
)";

// Appended to kRecord, which sets d to the script's own folder. The last matching argument picks
// the step, and eject is the default. A call with "-eject blank=fast" therefore counts as blank,
// and a write call counts as write through driveropts=burnproof. For msinfo the script finds the
// file its output goes to through /proc/$$/fd/1, then deletes it or swaps it for a folder, so the
// result file can vanish or become unreadable. Output comes before the exit 3, so a failing step
// still prints.
const char kCdrecord[] = R"(step=eject
for a in "$@"; do
  case "$a" in
    -scanbus) step=scanbus ;;
    -msinfo) step=msinfo ;;
    blank=fast) step=blank ;;
    driveropts=burnproof) step=write ;;
    -toc) step=toc ;;
    -load) step=load ;;
  esac
done
case $step in
  scanbus) cat "$d/scan.txt" 2>/dev/null ;;
  msinfo)
    out=$(readlink /proc/$$/fd/1)
    if [ -f "$d/msinfo-gone" ]; then rm -f "$out"; fi
    if [ -f "$d/msinfo-dir" ]; then rm -f "$out"; mkdir "$out"; fi
    cat "$d/msinfo.txt" 2>/dev/null ;;
esac
if [ -f "$d/fail-$step" ]; then exit 3; fi
exit 0
)";

// Takes the argument after the last "-o" as the image path and writes the five bytes "image"
// there. A failure exits with 3 before writing, so a failed run leaves no image behind.
const char kMkisofs[] = R"(out=
prev=
for a in "$@"; do
  if [ "$prev" = "-o" ]; then out=$a; fi
  prev=$a
done
if [ -f "$d/fail-mkisofs" ]; then exit 3; fi
if [ -n "$out" ]; then printf image 2>/dev/null > "$out"; fi
exit 0
)";

// Drive 0: DVD without W, 1: W, 2: RW, 3: RAM, 4: CD without W, 5: only
// a LUN. The disk, the empty target, the text line and the overlong line
// name no drive.
std::string ScanOutput() {
    // Besides the drives noted above, the expectations rely on three lines. The line ending in
    // "\r\n" is still read, with the model free of the CR. The non-numeric "x,y" target is read as
    // bus and device 255. The last line, which has no final newline, is read too.
    return "scsibus1:\n"
           "\t1,0,0\t100) 'HL-DT-ST' 'DVD-ROM GDR8164B' '0L06' Removable CD-ROM\n"
           "\t1,1,0\t101) 'TSSTcorp' 'CDDVDW SH-224DB' 'SB00' Removable CD-ROM\n"
           "\t1,2,0\t102) 'LITE-ON' 'CD-RW SOHR-5239V' '1S0D' Removable CD-ROM\r\n"
           "\t0,0,0\t  0) 'ATA     ' 'ST500DM002' 'KC45' Disk\n"
           "\t0,1,0\t  1) *\n"
           "Note: CD drives are listed below\n"
           "\t3,0,0\t300) 'LONG' '" + std::string(2000, 'x') + "' 'CD' Removable CD-ROM\n"
           "\t2,0,0\t200) 'HL-DT-ST' 'DVDRAM GH24NSD1' 'RN00' Removable CD-ROM\n"
           "\t2,1,0\t201) 'ACME' 'CD-ROM 52X' '1.0' Removable CD-ROM\n"
           "\tx,y,7\t  7) 'ODD' 'DVD+RW' 'Z1' Removable CD-ROM";
}

// One recorded run, rebuilt by Calls from calls/NNNN and its twin seen/NNNN.
struct Call {
    V argv;            // argv[0] is the path the tool was started by
    std::string seen;  // $TMPDIR while it ran
};

// Everything after the last '/'. For a string without '/', rfind gives npos and npos + 1 wraps to
// 0, so the whole string comes back; "/x/tools/cdrecord" gives "cdrecord".
std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Builds the tool, tmp and work folders in one TempDir. For its lifetime TMPDIR points at tmp and
// the current folder is work; the destructor restores the values saved when it was built. Each
// test keeps its instances in separate scopes, so they end in reverse order of creation.
class StandIns {
public:
    // toolName can hold blanks, quotes and shell syntax. MakeDir returns the absolute path, which
    // is kept as m_tools.
    explicit StandIns(const std::string& toolName = "tools") {
        m_tools = m_root.MakeDir(toolName);
        m_root.MakeDir(toolName + "/calls");
        m_root.MakeDir(toolName + "/seen");
        Tool("cdrecord", kCdrecord);
        Tool("mkisofs", kMkisofs);
        // scan.txt is written by default, so every writer built over these tools finds six drives.
        Set("scan.txt", ScanOutput());
        m_tmp = m_root.MakeDir("tmp");
        m_work = m_root.MakeDir("work");
        const char* old = std::getenv("TMPDIR");
        // Whether TMPDIR was set at all is kept apart from its value, so the destructor can unset
        // it instead of leaving it set to an empty string.
        m_oldTmp = old ? old : "";
        m_hadTmp = old != nullptr;
        ::setenv("TMPDIR", m_tmp.c_str(), 1);
        char cwd[PATH_MAX];
        // If getcwd fails, the destructor goes back to "/".
        m_oldCwd = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        // Anything a name manages to run lands here.
        EXPECT_EQ(::chdir(m_work.c_str()), 0);
    }
    ~StandIns() {
        if (m_hadTmp)
            ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        EXPECT_EQ(::chdir(m_oldCwd.c_str()), 0);
    }

    const std::string& tools() const { return m_tools; }
    const std::string& tmp() const { return m_tmp; }
    const TempDir& root() const { return m_root; }

    // Write takes a path below the root, so the tool folder is named by its last component. This
    // only works because that folder lies directly below the root. An empty content still creates
    // the file, which is all the fail-* markers need.
    void Set(const std::string& name, const std::string& content) { m_root.Write(Name(m_tools) + "/" + name, content); }
    // The result of unlink is ignored, so clearing a marker that is not there does nothing.
    void Clear(const std::string& name) { ::unlink((m_tools + "/" + name).c_str()); }

    // Reads calls/0000, calls/0001 and so on, stopping at the first number that has no file. The
    // scripts number their files by counting those already present, so the numbers have no gaps
    // and follow the order of the runs.
    std::vector<Call> Calls() const {
        std::vector<Call> calls;
        for (int n = 0;; ++n) {
            char num[16];
            std::snprintf(num, sizeof num, "%04d", n);
            std::string path = m_tools + "/calls/" + num;
            if (!platform::StatPath(path.c_str()).exists) break;
            Call c;
            std::string raw = ReadFile(path);
            size_t start = 0;
            // printf '%s\0' ends every argument, the last included, with a NUL, so this loop
            // collects them all and leaves no empty tail.
            for (size_t z; (z = raw.find('\0', start)) != std::string::npos; start = z + 1)
                c.argv.push_back(raw.substr(start, z - start));
            c.seen = ReadFile(m_tools + "/seen/" + num);
            calls.push_back(c);
        }
        return calls;
    }

    // The arguments of the calls after the first skip ones, without argv[0]
    // but with the tool's name first.
    std::vector<V> ArgsSince(size_t skip) const {
        std::vector<V> out;
        std::vector<Call> calls = Calls();
        // Calls before skip are dropped. Tests pass the call count taken before an action, so only
        // what that action ran is compared.
        for (size_t i = skip; i < calls.size(); ++i) {
            V a = calls[i].argv;
            // argv[0] is cut to the tool's name, so the expectations do not depend on the
            // temporary path.
            a[0] = Name(a[0]);
            out.push_back(a);
        }
        return out;
    }

    // The writer's work files live in tmp, so an empty listing shows it removed every file it made
    // there.
    bool TmpEmpty() const { return Listing(m_tmp).empty(); }
    std::string WorkListing() const { return Listing(m_work); }

    // One name per line, each ending in "\n", in the order DirSearch returns them, with "." and
    // ".." left out. Callers only compare the result with "" or print it.
    static std::string Listing(const std::string& dir) {
        std::string names;
        platform::DirSearch s;
        platform::DirEntry e;
        for (bool ok = s.First((dir + "/*").c_str(), e); ok; ok = s.Next(e))
            if (e.name != "." && e.name != "..") names += e.name + "\n";
        return names;
    }

private:
    // Every tool starts with kRecord, so each run is recorded before the tool acts. chmod 0755
    // makes the script executable; its result is not checked.
    void Tool(const std::string& name, const char* body) {
        std::string path = m_root.Write(Name(m_tools) + "/" + name, std::string(kRecord) + body);
        ::chmod(path.c_str(), 0755);
    }

    TempDir m_root;
    std::string m_tools, m_tmp, m_work, m_oldTmp, m_oldCwd;
    bool m_hadTmp = false;
};

// "<pid>-<address>" as the writer names its work files.
std::string Tag(const CCDWriter& w) {
    char buf[64];
    // The process id in decimal, then the object's address as 16 hex digits. Expected file names
    // are built from it, so the writer must stay the same object between the run and the check.
    std::snprintf(buf, sizeof buf, "%d-%016llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&w)));
    return buf;
}

} // namespace

// The constructor runs the bus scan itself, so the drive count is known without any further call.
TEST(CDWriter, BusScanListsDrivesAndRemovesItsFiles) {
    StandIns t;
    CCDWriter w(t.tools().c_str());
    ASSERT_EQ(w.CDDrivesCount(), 6u);
    struct Expect { int bus, dev, lun; const char *vendor, *model, *version; bool rw; };
    const Expect expect[] = {
        {1, 0, 0, "HL-DT-ST", "DVD-ROM GDR8164B", "0L06", false},
        {1, 1, 0, "TSSTcorp", "CDDVDW SH-224DB", "SB00", true},
        {1, 2, 0, "LITE-ON", "CD-RW SOHR-5239V", "1S0D", true},
        {2, 0, 0, "HL-DT-ST", "DVDRAM GH24NSD1", "RN00", true},
        {2, 1, 0, "ACME", "CD-ROM 52X", "1.0", false},
        {255, 255, 7, "ODD", "DVD+RW", "Z1", true},
    };
    for (unsigned i = 0; i < 6; ++i) {
        const CCDDriveInfo& d = w.CDDriveInfoByIndex(i);
        const Expect& e = expect[i];
        EXPECT_EQ(d.Bus(), e.bus) << i;
        EXPECT_EQ(d.DeviceNum(), e.dev) << i;
        EXPECT_EQ(d.LUN(), e.lun) << i;
        EXPECT_STREQ(d.Manufacturer(), e.vendor) << i;
        EXPECT_STREQ(d.Model(), e.model) << i;
        EXPECT_STREQ(d.Version(), e.version) << i;
        EXPECT_EQ(d.CDRW(), e.rw) << i;
    }
    // Index 6 equals the count and returns an empty drive: bus and LUN 255, an empty model, and no
    // writing.
    const CCDDriveInfo& none = w.CDDriveInfoByIndex(6);
    EXPECT_EQ(none.Bus(), 255);
    EXPECT_EQ(none.LUN(), 255);
    EXPECT_STREQ(none.Model(), "");
    EXPECT_FALSE(none.CDRW());

    std::vector<Call> calls = t.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The scan is the only run, and it names cdrecord by its absolute path in the tool folder.
    EXPECT_EQ(calls[0].argv, (V{t.tools() + "/cdrecord", "-scanbus"}));
    // The script and the result file carry the writer's address, and are
    // gone afterwards.
    EXPECT_EQ(calls[0].seen, "scanbus" + Tag(w) + ".nfo\nscanbus" + Tag(w) + ".sh\n");
    EXPECT_TRUE(t.TmpEmpty());
}

TEST(CDWriter, BusScanFailuresListNoDrive) {
    {
        StandIns t;
        // cdrecord still prints scan.txt before exiting with 3. The empty list therefore follows
        // from the exit code, not from the output.
        t.Set("fail-scanbus", "");
        CCDWriter w(t.tools().c_str());
        EXPECT_EQ(w.CDDrivesCount(), 0u);
        EXPECT_TRUE(t.TmpEmpty());
    }
    {
        // TMPDIR is changed only after StandIns has saved the original, so its destructor still
        // restores it.
        StandIns t;  // the temporary folder is missing: nothing can be written
        ::setenv("TMPDIR", (t.tmp() + "/missing").c_str(), 1);
        CCDWriter w(t.tools().c_str());
        EXPECT_EQ(w.CDDrivesCount(), 0u);
        // No call is recorded, so the writer gives up before starting cdrecord when it cannot
        // create its files.
        EXPECT_TRUE(t.Calls().empty());
    }
    {
        StandIns t;
        // The tool folder does not exist, so cdrecord cannot be started.
        CCDWriter w((t.root().path() + "/no-tools").c_str());
        EXPECT_EQ(w.CDDrivesCount(), 0u);
        EXPECT_TRUE(t.TmpEmpty());
    }
}

// Line i names bus i % 256 and device i / 256. The last line, 4999, gives bus 135 and device 19.
// No cap on the number of drives is expected, and the model text is taken whole.
TEST(CDWriter, BusScanOfThousandsOfLines) {
    StandIns t;
    std::string scan;
    for (int i = 0; i < 5000; ++i)
        scan += "\t" + std::to_string(i % 256) + "," + std::to_string(i / 256) + ",0\t  1) 'V' 'CD-RW " +
                std::to_string(i) + "' 'R'\n";
    t.Set("scan.txt", scan);
    CCDWriter w(t.tools().c_str());
    ASSERT_EQ(w.CDDrivesCount(), 5000u);
    EXPECT_STREQ(w.CDDriveInfoByIndex(4999).Model(), "CD-RW 4999");
    EXPECT_EQ(w.CDDriveInfoByIndex(4999).Bus(), 4999 % 256);
    EXPECT_EQ(w.CDDriveInfoByIndex(4999).DeviceNum(), 4999 / 256);
}

// Each row holds an operation, a drive index, the cdrecord arguments it must produce, and its
// result on success and on failure. The indices map to ScanOutput: 0→1,0,0; 1→1,1,0; 2→1,2,0;
// 3→2,0,0; 4→2,1,0; 5→255,255,7. Per the rows, erasing drive 1 with the values 0 and 2 gives no
// -eject, while 1, 4 and 5 on drives 2, 3 and 5 add it. Failures return 2 for the tray, 4 for the
// check and 8 for erasing.
TEST(CDWriter, TrayCheckAndEraseCommands) {
    StandIns t;
    CCDWriter w(t.tools().c_str());
    struct Case { const char* name; uint8_t (*op)(CCDWriter&, unsigned); unsigned index; V args; uint8_t ok, failed; };
    const Case cases[] = {
        {"open", [](CCDWriter& c, unsigned i) { return c.OpenCDTray(i); }, 4, {"cdrecord", "dev=2,1,0", "-eject"}, 0, 2},
        {"close", [](CCDWriter& c, unsigned i) { return c.CloseCDTray(i); }, 4, {"cdrecord", "dev=2,1,0", "-load"}, 0, 2},
        {"check", [](CCDWriter& c, unsigned i) { return c.CheckCD(i); }, 0, {"cdrecord", "dev=1,0,0", "-toc"}, 0, 4},
        {"erase 0", [](CCDWriter& c, unsigned i) { return c.EraseCD(i, 0); }, 1, {"cdrecord", "dev=1,1,0", "blank=fast"}, 0, 8},
        {"erase 2", [](CCDWriter& c, unsigned i) { return c.EraseCD(i, 2); }, 1, {"cdrecord", "dev=1,1,0", "blank=fast"}, 0, 8},
        {"erase 1", [](CCDWriter& c, unsigned i) { return c.EraseCD(i, 1); }, 2, {"cdrecord", "dev=1,2,0", "-eject", "blank=fast"}, 0, 8},
        {"erase 4", [](CCDWriter& c, unsigned i) { return c.EraseCD(i, 4); }, 3, {"cdrecord", "dev=2,0,0", "-eject", "blank=fast"}, 0, 8},
        {"erase 5", [](CCDWriter& c, unsigned i) { return c.EraseCD(i, 5); }, 5, {"cdrecord", "dev=255,255,7", "-eject", "blank=fast"}, 0, 8},
    };
    const char* failFiles[] = {"fail-eject", "fail-load", "fail-toc", "fail-blank"};
    for (const Case& c : cases) {
        for (bool fail : {false, true}) {
            // All four markers are set or cleared together, so whichever step an operation maps to
            // fails; the value of the conditional expression is discarded.
            for (const char* f : failFiles) fail ? t.Set(f, "") : t.Clear(f);
            size_t before = t.Calls().size();
            EXPECT_EQ(c.op(w, c.index), fail ? c.failed : c.ok) << c.name << " fail=" << fail;
            // Exactly one run per operation, whether it succeeds or fails: no retry and no extra
            // step.
            EXPECT_EQ(t.ArgsSince(before), std::vector<V>{c.args}) << c.name;
        }
        // Out of range: nothing runs.
        size_t before = t.Calls().size();
        // Index 6 equals the count, and UINT_MAX is far beyond it. Both return 1 without starting
        // anything.
        EXPECT_EQ(c.op(w, 6), 1) << c.name;
        EXPECT_EQ(c.op(w, UINT_MAX), 1) << c.name;
        EXPECT_EQ(t.Calls().size(), before);
    }
    // Drives that cannot write are not erased.
    size_t before = t.Calls().size();
    // Drives 0 and 4 cannot write.
    EXPECT_EQ(w.EraseCD(0, 0), 1);
    EXPECT_EQ(w.EraseCD(4, 0), 1);
    EXPECT_EQ(t.Calls().size(), before);
}

TEST(CDWriter, MakeISOImageCommand) {
    StandIns t;
    CCDWriter w(t.tools().c_str());
    size_t before = t.Calls().size();
    EXPECT_EQ(w.MakeISOImage("/out/a.iso", "BACKUP", "/data/src"), 0);
    // A null or empty label leaves out "-V" together with its value.
    EXPECT_EQ(w.MakeISOImage("/out/b.iso", nullptr, "/data/src"), 0);
    EXPECT_EQ(w.MakeISOImage("/out/c.iso", "", "/data/src"), 0);
    EXPECT_EQ(t.ArgsSince(before), (std::vector<V>{
                                       {"mkisofs", "-J", "-r", "-V", "BACKUP", "-o", "/out/a.iso", "/data/src"},
                                       {"mkisofs", "-J", "-r", "-o", "/out/b.iso", "/data/src"},
                                       {"mkisofs", "-J", "-r", "-o", "/out/c.iso", "/data/src"},
                                   }));
    before = t.Calls().size();
    // A null image path, a null source or an empty image path returns 1 before mkisofs is started.
    EXPECT_EQ(w.MakeISOImage(nullptr, "L", "/src"), 1);
    EXPECT_EQ(w.MakeISOImage("/a.iso", "L", nullptr), 1);
    EXPECT_EQ(w.MakeISOImage("", "L", "/src"), 1);
    EXPECT_EQ(t.Calls().size(), before);
    t.Set("fail-mkisofs", "");
    // mkisofs exiting with 3 makes MakeISOImage return 3.
    EXPECT_EQ(w.MakeISOImage("/out/a.iso", "L", "/src"), 3);
}

// Per the rows, flags 1 and 5 query the last session; given two numbers, they append with -C and
// -M and skip blanking. Flags 0, 2, 3 and 4 never query and blank before writing. Flags 4 and 5
// add -multi, and every value except 0 and 2 adds -eject. A trailing "\r\n" is stripped from the
// session numbers. Output that is empty or only a newline makes the write a new disc.
TEST(CDWriter, WriteCDFlags) {
    struct Case {
        unsigned flags;
        const char* msinfo;  // null: no session query expected
        bool blank;
        V continuation;      // mkisofs options for appending
        V writeOptions;      // cdrecord options before the image
    };
    const Case cases[] = {
        {0, nullptr, true, {}, {"dev=1,1,0", "driveropts=burnproof", "gracetime=0"}},
        {1, "0,23456\n", false, {"-C", "0,23456", "-M", "1,1,0"}, {"dev=1,1,0", "-eject", "driveropts=burnproof", "gracetime=0"}},
        {2, nullptr, true, {}, {"dev=1,1,0", "driveropts=burnproof", "gracetime=0"}},
        {3, nullptr, true, {}, {"dev=1,1,0", "-eject", "driveropts=burnproof", "gracetime=0"}},
        {4, nullptr, true, {}, {"dev=1,1,0", "-eject", "driveropts=burnproof", "gracetime=0", "-multi"}},
        {5, "11702,25062\r\n", false, {"-C", "11702,25062", "-M", "1,1,0"}, {"dev=1,1,0", "-eject", "driveropts=burnproof", "gracetime=0", "-multi"}},
        // A disc without sessions prints nothing: written as a new disc.
        {5, "", true, {}, {"dev=1,1,0", "-eject", "driveropts=burnproof", "gracetime=0", "-multi"}},
        {1, "\n", true, {}, {"dev=1,1,0", "-eject", "driveropts=burnproof", "gracetime=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " msinfo " + (c.msinfo ? c.msinfo : "-"));
        StandIns t;
        // msinfo.txt is written only for the rows that expect a query.
        if (c.msinfo) t.Set("msinfo.txt", c.msinfo);
        CCDWriter w(t.tools().c_str());
        // Drive 1 is bus 1,1,0, a drive that can write.
        ASSERT_EQ(w.WriteCD("DISC 1", "/data/src", 1, c.flags), 0);
        std::vector<Call> calls = t.Calls();
        // Skipping one call leaves out the scan made by the constructor.
        std::vector<V> args = t.ArgsSince(1);
        size_t i = 0;
        if (c.msinfo) {
            ASSERT_GT(args.size(), i);
            EXPECT_EQ(args[i++], (V{"cdrecord", "-msinfo", "dev=1,1,0"}));
            // The session query, like the scan, runs through a script in TMPDIR that writes its
            // output to a result file.
            EXPECT_EQ(calls[1].seen, "lastsession" + Tag(w) + ".nfo\nlastsession" + Tag(w) + ".sh\n");
        }
        // The image is built in TMPDIR, named with the same tag as the script files.
        const std::string image = t.tmp() + "/isoimage" + Tag(w) + ".iso";
        V mk{"mkisofs", "-J", "-r", "-V", "DISC 1"};
        mk.insert(mk.end(), c.continuation.begin(), c.continuation.end());
        mk.insert(mk.end(), {"-o", image, "/data/src"});
        ASSERT_GT(args.size(), i);
        EXPECT_EQ(args[i++], mk);
        if (c.blank) {
            ASSERT_GT(args.size(), i);
            EXPECT_EQ(args[i++], (V{"cdrecord", "dev=1,1,0", "blank=fast"}));
        }
        V wr{"cdrecord"};
        wr.insert(wr.end(), c.writeOptions.begin(), c.writeOptions.end());
        wr.push_back(image);
        // The write is the last call: nothing runs after it.
        ASSERT_EQ(args.size(), i + 1);
        EXPECT_EQ(args[i], wr);
        // The query's script and result files are already gone at that point.
        EXPECT_EQ(calls.back().seen, Name(image) + "\n");  // the image exists while it is written
        EXPECT_TRUE(t.TmpEmpty());
    }
}

// Each row holds a marker or output, the flags, the expected code and the number of runs after the
// scan. A bad query stops with 4, a result file that is gone with 5, an unreadable one with 6,
// mkisofs with 3, blanking with 8 and writing with 9. The counts show mkisofs runs before
// blanking, since mkisofs failing with flags 0 leaves one run.
TEST(CDWriter, WriteCDFailures) {
    struct Case { const char* name; const char* file; std::string content; unsigned flags; uint8_t code; size_t calls; };
    const Case cases[] = {
        {"session query fails", "fail-msinfo", "", 5, 4, 1},
        {"one field", "msinfo.txt", "23456\n", 5, 4, 1},
        {"three fields", "msinfo.txt", "0,23456,7\n", 1, 4, 1},
        {"not numbers", "msinfo.txt", "a,b\n", 1, 4, 1},
        {"number too large", "msinfo.txt", "0,99999999999\n", 1, 4, 1},
        {"longer than the line buffer", "msinfo.txt", "0," + std::string(600, '1') + "\n", 1, 4, 1},
        {"result file gone", "msinfo-gone", "", 1, 5, 1},
        {"result file unreadable", "msinfo-dir", "", 1, 6, 1},
        {"mkisofs fails", "fail-mkisofs", "", 0, 3, 1},
        {"blanking fails", "fail-blank", "", 2, 8, 2},
        {"writing fails", "fail-write", "", 4, 9, 3},
        {"writing an appended session fails", "fail-write", "", 5, 9, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIns t;
        // A valid session answer is the default; the msinfo.txt rows overwrite it with their own
        // content.
        t.Set("msinfo.txt", "0,23456\n");
        t.Set(c.file, c.content);
        CCDWriter w(t.tools().c_str());
        EXPECT_EQ(w.WriteCD("L", "/data/src", 1, c.flags), c.code);
        EXPECT_EQ(t.Calls().size(), 1 + c.calls);
        // In that case the script has turned the result file into a folder, and the test does not
        // require it to be gone.
        if (std::string(c.file) != "msinfo-dir") {
            EXPECT_TRUE(t.TmpEmpty()) << StandIns::Listing(t.tmp());
        }
    }
    StandIns t;
    CCDWriter w(t.tools().c_str());
    // Each call has a null or empty source, index 6 (equal to the count), or a drive that cannot
    // write. All return 1 and start nothing, so only the scan's run remains.
    EXPECT_EQ(w.WriteCD("L", nullptr, 1, 0), 1);
    EXPECT_EQ(w.WriteCD("L", "", 1, 0), 1);
    EXPECT_EQ(w.WriteCD("L", "/src", 6, 0), 1);
    EXPECT_EQ(w.WriteCD("L", "/src", 0, 0), 1);  // DVD without W
    EXPECT_EQ(w.WriteCD("L", "/src", 4, 0), 1);  // CD without W
    EXPECT_EQ(t.Calls().size(), 1u);
    // The temporary folder disappears after the scan: no script, code 4;
    // no image file, code 3.
    std::string moved = t.tmp() + "-moved";
    // TMPDIR now names a folder that does not exist. With flags 1 the query script cannot be made,
    // giving 4; with flags 0 the image step fails with 3. Neither starts a tool.
    ASSERT_EQ(::rename(t.tmp().c_str(), moved.c_str()), 0);
    EXPECT_EQ(w.WriteCD("L", "/src", 1, 1), 4);
    EXPECT_EQ(w.WriteCD("L", "/src", 1, 0), 3);
    EXPECT_EQ(t.Calls().size(), 1u);
}

// Every name holds quotes, backslashes, ';' and command substitutions that would create the ranN
// files in the current folder, the work folder, if a shell expanded them. The checks then require
// each name to arrive at the tools as exactly one unchanged argument.
TEST(CDWriter, HostileNamesReachTheToolsWhole) {
    const std::string tools = "tools 'q' \"dq\" ; $(touch ran1) `touch ran2` \\ x";
    const std::string label = "a b 'c' \"d\" ;e $(touch ran3) `touch ran4` & | > x \\";
    StandIns t(tools);
    t.Set("msinfo.txt", "0,23456\n");
    const std::string source = t.root().MakeDir("src \"x\" 'y'; $(touch ran5) `touch ran6`\\\\");
    const std::string image = t.root().path() + "/out $(touch ran7) \"q\" 'a'\\ .iso";
    // A source starting with '-' must reach mkisofs as "./-src", so it is not read as an option.
    // The label "-V" must arrive as the value after "-V".
    const std::string dashSource = "-src";

    CCDWriter w(t.tools().c_str());
    // The scan ran through a generated shell script in spite of this folder name, and still found
    // six drives.
    ASSERT_EQ(w.CDDrivesCount(), 6u);  // the scan ran through the shell script
    // Flags 5 on drive 1: a session query, then an appended image and the write, which is
    // calls[3]; of that call only the tool path is checked.
    EXPECT_EQ(w.WriteCD(label.c_str(), source.c_str(), 1, 5), 0);
    EXPECT_EQ(w.MakeISOImage(image.c_str(), label.c_str(), source.c_str()), 0);
    EXPECT_EQ(w.MakeISOImage(image.c_str(), "-V", dashSource.c_str()), 0);
    EXPECT_EQ(w.OpenCDTray(1), 0);

    std::vector<Call> calls = t.Calls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].argv, (V{t.tools() + "/cdrecord", "-scanbus"}));
    EXPECT_EQ(calls[1].argv, (V{t.tools() + "/cdrecord", "-msinfo", "dev=1,1,0"}));
    const std::string work = t.tmp() + "/isoimage" + Tag(w) + ".iso";
    EXPECT_EQ(calls[2].argv, (V{t.tools() + "/mkisofs", "-J", "-r", "-V", label, "-C", "0,23456", "-M", "1,1,0", "-o",
                                work, source}));
    EXPECT_EQ(calls[3].argv[0], t.tools() + "/cdrecord");
    EXPECT_EQ(calls[4].argv, (V{t.tools() + "/mkisofs", "-J", "-r", "-V", label, "-o", image, source}));
    EXPECT_EQ(calls[5].argv, (V{t.tools() + "/mkisofs", "-J", "-r", "-V", "-V", "-o", image, "./-src"}));
    EXPECT_EQ(calls[6].argv, (V{t.tools() + "/cdrecord", "dev=1,1,0", "-eject"}));
    // The mkisofs script created the file at the exact path, special characters and all.
    EXPECT_TRUE(platform::StatPath(image.c_str()).isRegular);
    // An empty work folder means no ranN file was made, so no part of any name was run as a
    // command.
    EXPECT_EQ(t.WorkListing(), "");  // nothing else ran
    EXPECT_TRUE(t.TmpEmpty());
}

TEST(CDWriter, WithoutToolFolderTheSearchPathIsUsed) {
    StandIns t;
    const char* old = std::getenv("PATH");
    const std::string oldPath = old ? old : "";
    ::setenv("PATH", (t.tools() + ":" + oldPath).c_str(), 1);
    {
        CCDWriter w;
        EXPECT_EQ(w.CDDrivesCount(), 6u);
        EXPECT_EQ(w.CheckCD(1), 0);
        EXPECT_EQ(w.MakeISOImage("/out/a.iso", nullptr, "/src"), 0);
    }
    {
        CCDWriter w("");
        EXPECT_EQ(w.CDDrivesCount(), 6u);
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    std::vector<Call> calls = t.Calls();
    // Four runs: the scan, "-toc" and mkisofs from the first writer, and the scan from the second.
    // Both the default constructor and "" look the tools up through PATH, which is prefixed with
    // the tool folder and restored before the check.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].argv, (V{t.tools() + "/cdrecord", "-scanbus"}));
    EXPECT_EQ(calls[1].argv, (V{t.tools() + "/cdrecord", "dev=1,1,0", "-toc"}));
    EXPECT_EQ(calls[2].argv, (V{t.tools() + "/mkisofs", "-J", "-r", "-o", "/out/a.iso", "/src"}));
}

// mkisofs from genisoimage builds an image that isoinfo reads back with
// Joliet and Rock Ridge names and the volume label.
TEST(CDWriter, RealMkisofsBuildsAnImage) {
    // Skipped unless isoinfo is on PATH and /usr/bin/mkisofs exists.
    if (!platform::ProgramOnPath("isoinfo") || !platform::StatPath("/usr/bin/mkisofs").exists)
        GTEST_SKIP() << "genisoimage is not installed";
    StandIns t;
    ASSERT_EQ(::symlink("/usr/bin/mkisofs", (t.tools() + "/mkisofs.real").c_str()), 0);
    // The rename puts a link to the real mkisofs in place of the recording script, so this run
    // produces a real image and is not recorded.
    ASSERT_EQ(::rename((t.tools() + "/mkisofs.real").c_str(), (t.tools() + "/mkisofs").c_str()), 0);
    t.root().Write("data dir/A Long File Name with Blanks.txt", "hello\n");
    t.root().Write("data dir/sub folder/MixedCase-Report.data", std::string(5000, 'z'));
    const std::string image = t.root().path() + "/out put.iso";

    CCDWriter w(t.tools().c_str());
    // The label and both paths contain blanks.
    ASSERT_EQ(w.MakeISOImage(image.c_str(), "TRAKVUE 1", (t.root().path() + "/data dir").c_str()), 0);
    ASSERT_TRUE(platform::StatPath(image.c_str()).isRegular);

    auto run = [&](const std::string& options) {
        std::string out = t.root().path() + "/isoinfo.txt";
        // The paths are quoted with single quotes; they contain blanks but no quote.
        std::string cmd = "isoinfo " + options + " -i '" + image + "' > '" + out + "' 2>/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return ReadFile(out);
    };
    // isoinfo is run three times: listing Joliet names, listing Rock Ridge names, then dumping the
    // volume descriptor.
    const std::string joliet = run("-J -f");
    EXPECT_NE(joliet.find("/A Long File Name with Blanks.txt"), std::string::npos) << joliet;
    EXPECT_NE(joliet.find("/sub folder/MixedCase-Report.data"), std::string::npos) << joliet;
    const std::string rock = run("-R -f");
    EXPECT_NE(rock.find("/A Long File Name with Blanks.txt"), std::string::npos) << rock;
    EXPECT_NE(rock.find("/sub folder/MixedCase-Report.data"), std::string::npos) << rock;
    EXPECT_NE(run("-d").find("Volume id: TRAKVUE 1"), std::string::npos);

    // A source that is not there: mkisofs fails.
    EXPECT_EQ(w.MakeISOImage(image.c_str(), nullptr, (t.root().path() + "/missing").c_str()), 3);
}
