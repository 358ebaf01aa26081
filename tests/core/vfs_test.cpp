// Virtual paths and the file index: precedence of folders, archives and ".gz" copies, archive
// headers written byte by byte, writes and backups, renames, and the folder scan.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/folders.h"
#include "core/globals.h"
#include "core/mem.h"
#include "core/partial_read.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "tests/support/home_folders.h"
#include "tests/support/test_support.h"
#include "tests/support/write_faults.h"

static int vfs_console_lines_with(const char *text) {
    int n = 0;
    for (auto &line : console_log.lines)
        if (strstr(line, text)) n++;
    return n;
}

// The content of an '@' name, or "<none>".
static std::string vfs_read(const char *name) {
    char *s = file_to_string(name);
    if (!s) return "<none>";
    std::string out(s);
    mem_free(s);
    return out;
}

// A gzip member of "data" made by the gzip tool.
static std::string vfs_gzip(const temp_dir &t, const std::string &data) {
    test_write_file(t.file("gz-src"), data);
    std::string out;
    test_run({"sh", "-c", "gzip -nc '" + t.file("gz-src") + "' > '" + t.file("gz-src.gz") + "'"},
             {}, &out);
    return test_read_file(t.file("gz-src.gz"));
}

TEST(core_vfs, NamesResolveByFolderThenIndexInPrecedence) {
    test_home_folders f;
    test_write_file(f.home + "x.png", "home x");
    test_write_file(f.game + "x.png", "game x");
    test_write_file(f.game + "only.png.gz", vfs_gzip(f.t, "game gz"));
    test_write_file(f.game + "loose.png.gz", vfs_gzip(f.t, "loose gz"));
    std::string gz_member = vfs_gzip(f.t, "member gz");
    std::string a = "6 loose.png\n8 both.png\n3 sub//deep.txt\n" + std::to_string(gz_member.size()) +
                    " packed.txt.gz\n5 tie.txt\n-\nmemberfrom aababc" + gz_member + "plain";
    test_write_file(f.game + "a.saf", a);
    test_write_file(f.home + "b.saf", "8 both.png\n7 tie.txt.gz\n-\nfrom bbbnotgzip");
    EXPECT_EQ(vfs_read("@both.png"), "<none>");  // members need the index
    vfs_build_index();
    struct {
        const char *name, *want;
    } cases[] = {
        {"@x.png", "home x"},          // home before game
        {"@only.png", "game gz"},      // the ".gz" copy where the plain one is missing
        {"@loose.png", "loose gz"},    // a loose file before an archive member
        {"@both.png", "from aab"},     // archives numbered in name order: a.saf first
        {"@BOTH.PNG", "from aab"},     // the index ignores letter case
        {"@sub/deep.txt", "abc"},
        {"@packed.txt", "member gz"},  // a ".gz" member, decompressed
        {"@tie.txt", "plain"},         // the lower source number: a.saf's plain member
        {"@missing", "<none>"},
        {"@X.png", "home x"},          // loose files are indexed too, so any case finds them
    };
    for (auto &c : cases) EXPECT_EQ(vfs_read(c.name), c.want) << c.name;
    EXPECT_EQ(vfs_console_lines_with("Warning"), 0);
    EXPECT_TRUE(vfs_exists("SUB/DEEP.TXT"));
    EXPECT_FALSE(vfs_exists("sub"));
    int i = vfs_index_find("both.png");
    ASSERT_GE(i, 0);
    char text[1024];
    ASSERT_EQ(vfs_index_describe(i, text, sizeof text), 1);
    EXPECT_EQ(std::string(text), "both.png -> " + f.game + "a.saf");
    ASSERT_EQ(vfs_index_describe(i, text, 12), 1);
    EXPECT_STREQ(text, "both.png ->");
    EXPECT_EQ(vfs_index_describe(-1, text, sizeof text), 0);
    EXPECT_EQ(vfs_index_describe(vfs_index.entries.count, text, sizeof text), 0);
}

TEST(core_vfs, EachNameIsListedOnce) {
    test_home_folders f;
    test_write_file(f.home + "x.png", "1");
    test_write_file(f.game + "x.png", "2");
    test_write_file(f.game + "X.PNG", "3");
    test_write_file(f.game + "p.saf", "1 x.png\n1 y.png\n-\nab");
    const char **names = vfs_build_index();
    std::vector<std::string> list;
    for (const char **n = names; *n; n++) list.push_back(*n);
    EXPECT_EQ(list, (std::vector<std::string>{"p.saf", "x.png", "y.png"}));
    // The index is built once; later calls give the same list.
    EXPECT_EQ(vfs_build_index(), names);
}

TEST(core_vfs, BadArchiveHeadersAddNoMembersAndWarnOnce) {
    std::string long_name(1020, 'n');  // "1 " + name + "\n" is 1,023 bytes
    struct {
        const char *label;
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> members;  // name, content
        bool warns;
        bool bad_names = false;   // "Warning: bad name in '...'"
    } cases[] = {
        {"good", "5 a\n2 b\n-\nhellohi", {{"a", "hello"}, {"b", "hi"}}, false},
        {"one separator byte, slashes collapsed", "3  a//b\n-\nxyz", {{" a/b", "xyz"}}, false},
        {"no \"-\" line", "5 a\nhello", {}, true},
        {"a line that is no number", "5 a\nxyz\n-\nhello", {}, true},
        {"a number-only line counts in the offsets", "3\n5 a\n-\nxxxhello", {{"a", "hello"}}, true},
        {"a negative size", "5 a\n-5 b\n-\nhello", {}, true},
        {"a size beyond 32 bits", "99999999999 a\n-\nx", {}, true},
        {"an offset overflow", "2147483000 a\n2000 b\n-\nx", {}, true},
        {"a member past the end drops it and those after",
         "5 a\n100 b\n1 c\n-\nhellox", {{"a", "hello"}}, true},
        {"a separator that is no blank", "5\ta\n-\nhello", {}, true},
        {"a 1,023-byte line", "1 " + long_name + "\n-\nQ", {{long_name, "Q"}}, false},
        {"a 1,024-byte line", "1 " + long_name + "n\n-\nQ", {}, true},
        {"an empty file", "", {}, true},
        {"binary garbage", std::string("\x00\x01\xff\n-\n", 6), {}, true},
        {"names that climb out are left out, their bytes still counted",
         "2 ../x\n3 tracks/a/../../../b\n1 /abs\n2 ..\\c\n1 d/..\n5 ok\n-\nxxyyyzwwvhello", {{"ok", "hello"}}, false, true},
        {"dots that climb nowhere", "1 a..b\n1 ..c/d\n1 e/...\n-\nABC", {{"a..b", "A"}, {"..c/d", "B"}, {"e/...", "C"}}, false},
    };
    for (auto &c : cases) {
        test_home_folders f;
        test_write_file(f.game + "t.saf", c.bytes);
        int before = vfs_console_lines_with("Warning: bad archive header in '");
        int names_before = vfs_console_lines_with(("Warning: bad name in '" + f.game + "t.saf'").c_str());
        vfs_build_index();
        EXPECT_EQ(vfs_console_lines_with("Warning: bad archive header in '"), before + c.warns)
            << c.label;
        EXPECT_EQ(vfs_console_lines_with(("Warning: bad name in '" + f.game + "t.saf'").c_str()),
                  names_before + c.bad_names)
            << c.label;
        EXPECT_GE(vfs_index_find("t.saf"), 0) << c.label;  // the archive itself stays indexed
        int members = 0;
        for (int i = 0; i < vfs_index.entries.count; i++)
            members += ((file_index_entry *)vfs_index.entries.items)[i].source == 2;
        EXPECT_EQ(members, (int)c.members.size()) << c.label;
        for (auto &m : c.members)
            EXPECT_EQ(vfs_read(("@" + m.first).c_str()), m.second) << c.label;
        vfs_shutdown();
    }
}

TEST(core_vfs, WritesLandInTheHomeFolderOnly) {
    test_home_folders f;
    file_stream *s = stream_open("@settings/new.cfg", "wb");
    ASSERT_NE(s, nullptr);
    stream_puts(s, "new\n");
    stream_close(s);
    EXPECT_EQ(test_read_file(f.home + "settings/new.cfg"), "new\n");
    EXPECT_FALSE(test_file_exists(f.game + "settings"));

    // A regular file where the home folder should be: the write fails, the game folder is
    // not used instead.
    vfs_shutdown();
    test_write_file(f.t.file("xdg2/ZR Simulator"), "in the way");
    setenv("XDG_DATA_HOME", f.t.file("xdg2").c_str(), 1);
    test_write_file(f.game + "stock.txt", "stock");
    for (const char *mode : {"wb", "ab", "r+b", "~wb"}) {
        EXPECT_EQ(stream_open("@settings/new.cfg", mode), nullptr) << mode;
        EXPECT_EQ(stream_open("@stock.txt", mode), nullptr) << mode;
    }
    EXPECT_FALSE(test_file_exists(f.game + "settings"));
    EXPECT_EQ(test_read_file(f.game + "stock.txt"), "stock");
    EXPECT_EQ(vfs_read("@stock.txt"), "stock");  // reads still find the game folder
}

TEST(core_vfs, NumberedBackupsKeepTheOldContents) {
    test_home_folders f;
    std::string path = f.home + "f";
    for (const char *content : {"v0", "v1", "v2"}) {
        file_stream *s = stream_open("@f", "~wb");
        ASSERT_NE(s, nullptr);
        stream_puts(s, content);
        stream_close(s);
    }
    EXPECT_FALSE(test_file_exists(path + ".~3~"));
    EXPECT_EQ(test_read_file(path + ".~1~"), "v0");
    EXPECT_EQ(test_read_file(path + ".~2~"), "v1");
    EXPECT_EQ(test_read_file(path), "v2");
    // A gap is filled first; a backup that cannot be made fails the open and keeps the file.
    remove((path + ".~1~").c_str());
    file_stream *s = stream_open(path.c_str(), "~wb");
    ASSERT_NE(s, nullptr);
    stream_close(s);
    EXPECT_EQ(test_read_file(path + ".~1~"), "v2");
    // With every number taken no backup can be made: the open fails, the file stays whole.
    test_write_file(path, "keep");
    for (int n = 1; n <= 9999; n++)
        fclose(fopen((path + ".~" + std::to_string(n) + "~").c_str(), "ab"));
    EXPECT_EQ(stream_open("@f", "~wb"), nullptr);
    EXPECT_EQ(test_read_file(path), "keep");
    // A missing file needs no backup.
    s = stream_open("@new", "~wb");
    ASSERT_NE(s, nullptr);
    stream_close(s);
    EXPECT_FALSE(test_file_exists(f.home + "new.~1~"));
}

TEST(core_vfs, RenameReplacesAtomicallyOrNotAtAll) {
    test_home_folders f;
    test_write_file(f.home + "target", "old");
    EXPECT_EQ(path_rename_replace("@missing", "@target"), 0);
    EXPECT_EQ(test_read_file(f.home + "target"), "old");
    test_write_file(f.home + "target.tmp", "new");
    EXPECT_EQ(path_rename_replace("@target.tmp", "@target"), 1);
    EXPECT_EQ(test_read_file(f.home + "target"), "new");
    EXPECT_FALSE(test_file_exists(f.home + "target.tmp"));
    test_write_file(f.t.file("plain.tmp"), "plain");
    EXPECT_EQ(path_rename_replace(f.t.file("plain.tmp").c_str(), "@target"), 1);
    EXPECT_EQ(test_read_file(f.home + "target"), "plain");
}

static int vfs_write_text(file_stream *s, void *context) {
    return stream_puts(s, (const char *)context) >= 0;
}

static int vfs_write_nothing(file_stream *, void *) { return 0; }

// Every way a whole-file write can fail leaves the old file whole, no temporary behind, and the
// failed step with its cause noted; links planted where the temporary goes, or at the name the
// temporary once had, are never written through.
TEST(core_vfs, ReplacedFilesAreWholeOrUntouched) {
    test_home_folders f;
    std::string big(4096, 'x');
    std::vector<test_write_fault> faults = {{"writer refuses", PATH_STEP_NONE, 0, "", false}};
    faults.insert(faults.end(), test_write_faults().begin(), test_write_faults().end());
    for (const test_write_fault &c : faults) {
        SCOPED_TRACE(c.label);
        int (*write)(file_stream *, void *) = c.cause[0] ? vfs_write_text : vfs_write_nothing;
        test_write_file(f.home + "target", "old");
        path_note_error(0);
        if (c.full_disk) {
            EXPECT_TRUE(test_in_child_with_file_limit(100, [&] {
                return path_replace_file("@target", write, (void *)big.c_str()) == 0 &&
                       strcmp(path_last_failure(), c.cause) == 0;
            }));
        } else {
            path_fail_step = c.step;
            path_fail_errno = c.err;
            EXPECT_EQ(path_replace_file("@target", write, (void *)big.c_str()), 0);
            EXPECT_EQ(path_fail_step, PATH_STEP_NONE);
            EXPECT_STREQ(path_last_failure(), c.cause);
        }
        EXPECT_EQ(test_read_file(f.home + "target"), "old");
        EXPECT_EQ(test_temporaries(f.t.path), std::vector<std::string>{});
    }
    // Links to a file outside, at the next temporary's name and at "<name>.tmp": the write goes
    // round them, and they and what they point to stay as they were.
    test_write_file(f.t.file("outside"), "outside");
    char next_name[VFS_NAME_MAX + 1];
    ASSERT_TRUE(path_next_temporary_name("@target", next_name, sizeof next_name));
    std::string next = next_name;
    for (const std::string &link : {next, f.home + "target.tmp"})
        ASSERT_EQ(symlink(f.t.file("outside").c_str(), link.c_str()), 0) << link;
    EXPECT_EQ(path_replace_file("@target", vfs_write_text, (void *)"new"), 1);
    EXPECT_STREQ(path_last_failure(), "");
    EXPECT_EQ(test_read_file(f.home + "target"), "new");
    EXPECT_EQ(test_read_file(f.t.file("outside")), "outside");
    struct stat st;
    for (const std::string &link : {next, f.home + "target.tmp"})
        EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << link;
    EXPECT_TRUE(lstat((f.home + "target").c_str(), &st) == 0 && S_ISREG(st.st_mode));
}

// A writer that checks none of its writes, as the scene export does: the save's close finds
// the failure. Writes go to a full device when device_full is set.
struct vfs_unchecked {
    size_t bytes;
    bool device_full;
};

static int vfs_write_unchecked(file_stream *s, void *context) {
    const vfs_unchecked *w = (const vfs_unchecked *)context;
    if (w->device_full) {
        int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (fd < 0 || dup2(fd, fileno(s->file)) < 0) return 0;
        close(fd);
    }
    std::string block(w->bytes, 'x');
    for (int i = 0; i < 4; i++) stream_write(s, block.data(), (int)block.size());
    return 1;
}

// A disk that fills under such a writer: the save fails with the system's own cause, whether
// the write that failed was one of the writer's or the last flush, and the old file stays.
TEST(core_vfs, AFullDiskIsSaidWithItsOwnCause) {
    test_home_folders f;
    struct {
        const char *label;
        vfs_unchecked writer;
        const char *cause;
    } cases[] = {
        {"a full device at the flush", {100, true}, "write failed: no space left"},
        {"a full device at a write", {65536, true}, "write failed: no space left"},
        {"a file limit at the flush", {200, false}, "write failed: file too large"},
        {"a file limit at a write", {65536, false}, "write failed: file too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        test_write_file(f.home + "target", "old");
        path_note_error(0);
        if (c.writer.device_full) {
            EXPECT_EQ(path_replace_file("@target", vfs_write_unchecked, (void *)&c.writer), 0);
            EXPECT_STREQ(path_last_failure(), c.cause);
        } else {
            EXPECT_TRUE(test_in_child_with_file_limit(100, [&] {
                return path_replace_file("@target", vfs_write_unchecked, (void *)&c.writer) == 0 &&
                       strcmp(path_last_failure(), c.cause) == 0;
            }));
        }
        EXPECT_EQ(test_read_file(f.home + "target"), "old");
        EXPECT_EQ(test_temporaries(f.t.path), std::vector<std::string>{});
    }
}

// A folder that cannot be flushed after the rename: the new file is in place, and the save
// says it is not flushed rather than a plain success.
TEST(core_vfs, AFolderNotFlushedAfterTheRenameIsSaid) {
    test_home_folders f;
    test_write_file(f.home + "target", "old");
    path_fail_rules = {{"target", PATH_STEP_FOLDER}};
    path_fail_errno = EIO;
    console_clear();
    EXPECT_EQ(path_replace_file("@target", vfs_write_text, (void *)"new"), PATH_REPLACED_UNFLUSHED);
    path_fail_rules.clear();
    EXPECT_EQ(test_read_file(f.home + "target"), "new");
    EXPECT_STREQ(path_last_failure(), "flush failed: input/output error");
    EXPECT_EQ(vfs_console_lines_with("Warning: '@target' was saved but its folder not flushed to the disk (flush "
                                     "failed: input/output error)"),
              1);
    EXPECT_EQ(path_replace_file("@target", vfs_write_text, (void *)"newer"), PATH_REPLACED);
    EXPECT_STREQ(path_last_failure(), "");
}

// An '@' name joined to the home folder never leads out of it, whichever write takes it; names
// with dots that climb nowhere are written as they stand.
TEST(core_vfs, WritesNeverClimbOutOfTheHomeFolder) {
    test_home_folders f;
    test_write_file(f.home + "keep", "keep");
    test_write_file(f.t.file("xdg/outside"), "outside");
    struct {
        const char *name;
        bool inside;
    } cases[] = {
        {"../escape", false},      {"tracks/../../escape", false}, {"..", false},
        {"a/..", false},           {"..\\escape", false},          {"/abs/escape", false},
        {"\\abs", false},          {"tracks/x/../../../outside", false},
        {"a..b", true},            {"..c/d", true},                {"e/...", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string("@") + c.name;
        char target[VFS_NAME_MAX + 1];
        EXPECT_EQ(path_write_target(name.c_str(), target, sizeof target), c.inside);
        path_note_error(0);
        EXPECT_EQ(path_replace_file(name.c_str(), vfs_write_text, (void *)"replaced"), c.inside);
        if (!c.inside) { EXPECT_STREQ(path_last_failure(), "outside the home folder"); }
        file_stream *s = stream_open(name.c_str(), "wb");
        EXPECT_EQ(s != nullptr, c.inside);
        stream_close(s);
        EXPECT_EQ(path_rename_replace("@keep", name.c_str()), c.inside);
        if (c.inside) { EXPECT_EQ(path_rename_replace(name.c_str(), "@keep"), 1); }
        EXPECT_EQ(path_remove(name.c_str()), false);
    }
    // A file read only in part under a name that climbs out of the home folder is never set
    // aside where the name leads.
    file_stream *read = stream_open(f.t.file("xdg/outside").c_str(), "rb");
    ASSERT_NE(read, nullptr);
    partial_read_stop(read, "@../outside", 0);
    stream_close(read);
    partial_read_set_aside("@../outside");
    // Nothing made or changed beside the home folder.
    EXPECT_EQ(test_read_file(f.t.file("xdg/outside")), "outside");
    EXPECT_EQ(test_read_file(f.home + "keep"), "keep");
    std::vector<std::string> beside;
    for (const auto &e : std::filesystem::directory_iterator(f.t.file("xdg"))) beside.push_back(e.path().filename());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"ZR Simulator", "outside"}));
    EXPECT_FALSE(test_file_exists(f.t.file("escape")));
    EXPECT_FALSE(test_file_exists("/abs"));
}

// 1 when something stands at the path, a link not followed.
static bool vfs_stands(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A temporary of path_temporary_open held by another process until the test ends it.
struct vfs_other_writer {
    pid_t pid = -1;
    int hold = -1;
    std::string temporary;   // its real path
    explicit vfs_other_writer(const char *name) {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(to_child[1]);
            close(from_child[0]);
            file_stream *s = path_temporary_open(name);
            std::string made = s ? s->name : "";
            if (write(from_child[1], made.data(), made.size()) < 0) _exit(1);
            close(from_child[1]);
            char c;
            _exit(read(to_child[0], &c, 1) < 0);   // until the test closes its end
        }
        close(to_child[0]);
        close(from_child[1]);
        hold = to_child[1];
        char buffer[VFS_NAME_MAX + 1];
        ssize_t n;
        while ((n = read(from_child[0], buffer, sizeof buffer)) > 0) temporary.append(buffer, (size_t)n);
        close(from_child[0]);
    }
    void end() {
        if (hold >= 0) close(hold);
        hold = -1;
        if (pid > 0) waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~vfs_other_writer() { end(); }
};

// A save's temporary is never data: the index leaves out every name of the form the writer makes,
// wherever it is. The start-up sweep removes one whose writer died (its lock free, whatever
// process its name numbers: a number now used by another process or by none) from the home
// folder's own tree only. It keeps one a live writer holds, in this process (open, or closed and
// waiting for its rename) or in another; everything reached through a link, where the name is of
// the form or not; the game folder's; a folder's whose records still need them; names of any other
// form; and everything while no layer has said which records need temporaries.
TEST(core_vfs, TheSweepRemovesOnlyDeadTemporariesOfTheHomesOwnTree) {
    test_home_folders f;
    const std::string reused = ".config." + std::to_string(getpid()) + "-0.zr-tmp";
    const std::string dead = ".setup.2147483647-4.zr-tmp";
    struct planted {
        std::string path;
        bool kept;
    } files[] = {
        {f.home + reused, false},
        {f.home + "tracks/t/" + dead, false},
        {f.home + "tracks/needed/" + dead, true},
        {f.game + dead, true},
        {f.t.file("shared/.notes.zr-tmp"), true},
        {f.t.file("shared/.report.pdf.99999999-1.zr-tmp"), true},
        {f.home + ".notes.zr-tmp", true},
        {f.home + ".x.012-1.zr-tmp", true},
        {f.home + ".x.12-01.zr-tmp", true},
        {f.home + ".x.0-1.zr-tmp", true},
        {f.home + ".x.12-.zr-tmp", true},
        {f.home + ".x.-1.zr-tmp", true},
        {f.home + ".x.12-1-2.zr-tmp", true},
        {f.home + ".x.12-99999999999.zr-tmp", true},
        {f.home + "x.12-1.zr-tmp", true},
        {f.home + "tracks/t/.zr-tmp", true},
    };
    for (const planted &p : files) ASSERT_TRUE(test_write_file(p.path, "half a file")) << p.path;
    ASSERT_EQ(symlink(f.t.file("shared").c_str(), (f.home + "tracks/shared").c_str()), 0);
    const std::string link = f.home + ".linked.99999999-2.zr-tmp", folder = f.home + ".folder.99999999-3.zr-tmp";
    ASSERT_EQ(symlink(f.t.file("shared/.notes.zr-tmp").c_str(), link.c_str()), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    file_stream *held = path_temporary_open("@tracks/t/open");
    file_stream *closed = path_temporary_open("@tracks/t/waiting");
    ASSERT_TRUE(held && closed);
    const std::string open_path = held->name;
    char waiting[VFS_NAME_MAX + 1];
    ASSERT_TRUE(path_temporary_close(closed, 1, waiting, sizeof waiting));
    vfs_other_writer other("@tracks/t/other");
    ASSERT_TRUE(vfs_stands(other.temporary)) << other.temporary;

    path_temporaries_needed_hook = nullptr;
    vfs_build_index();
    for (const planted &p : files) EXPECT_TRUE(vfs_stands(p.path)) << "no layer said what needs them: " << p.path;
    vfs_shutdown();
    path_temporaries_needed_hook = [](const char *at) {
        std::string s = at;
        return (int)(s.size() >= 14 && s.compare(s.size() - 14, 14, "/tracks/needed") == 0);
    };
    vfs_build_index();
    for (const char **n = vfs_index.names; *n; n++) {
        const char *slash = strrchr(*n, '/');
        EXPECT_FALSE(path_is_temporary(slash ? slash + 1 : *n)) << *n;
    }
    for (const planted &p : files) EXPECT_EQ(vfs_stands(p.path), p.kept) << p.path;
    for (const std::string &live : {open_path, std::string(waiting), other.temporary, link, folder})
        EXPECT_TRUE(vfs_stands(live)) << live;
    EXPECT_EQ(test_read_file(f.t.file("shared/.notes.zr-tmp")), "half a file");

    // Once its writer is gone, nothing holds it.
    other.end();
    vfs_shutdown();
    vfs_build_index();
    EXPECT_FALSE(vfs_stands(other.temporary)) << other.temporary;
    EXPECT_TRUE(vfs_stands(open_path));
    EXPECT_TRUE(vfs_stands(waiting));
    path_temporary_close(held, 0, nullptr, 0);
    unlink(waiting);
    path_temporaries_needed_hook = nullptr;
}

TEST(core_vfs, OverlongNamesFailInsteadOfBeingCut) {
    test_home_folders f;
    std::string long_name(600, 'a');
    EXPECT_EQ(stream_open(("@" + long_name).c_str(), "wb"), nullptr);
    EXPECT_EQ(stream_open(("@" + long_name).c_str(), "rb"), nullptr);
    // A name whose first 511 bytes name an existing file must not open that file.
    std::string prefix(511 - f.home.size(), 'p');  // in folders, as a name has 255 bytes at most
    for (size_t i = 199; i + 1 < prefix.size(); i += 200) prefix[i] = '/';
    test_write_file(f.home + prefix, "victim");
    EXPECT_EQ(stream_open(("@" + prefix + "-longer").c_str(), "wb"), nullptr);
    EXPECT_EQ(stream_open(("@" + prefix + "-longer").c_str(), "rb"), nullptr);
    EXPECT_EQ(test_read_file(f.home + prefix), "victim");
    EXPECT_EQ(vfs_read(("@" + prefix).c_str()), "victim");  // 511 bytes still fit
    EXPECT_EQ(path_rename_replace(("@" + prefix + "-longer").c_str(), "@x"), 0);
    EXPECT_EQ(path_rename_replace(("@" + prefix).c_str(), ("@" + prefix + "-longer").c_str()), 0);
    EXPECT_EQ(test_read_file(f.home + prefix), "victim");
}

// A name read from a file may point anywhere: reads open regular files only, so that a fifo
// (whose open would wait for a writer) or a terminal never blocks the program.
TEST(core_vfs, ReadsOpenOnlyRegularFiles) {
    test_home_folders f;
    alarm(20);  // a blocking open ends the test instead of hanging it
    ASSERT_EQ(mkfifo((f.game + "pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((f.game + "zipped.gz").c_str(), 0600), 0);
    test_make_dirs(f.game + "folder");
    test_write_file(f.game + "plain", "text");
    for (std::string name : {"@pipe", "@folder", "@zipped"}) EXPECT_EQ(stream_open(name.c_str(), "rb"), nullptr) << name;
    EXPECT_EQ(stream_open((f.game + "pipe").c_str(), "rb"), nullptr);
    EXPECT_EQ(stream_open("/dev/zero", "rb"), nullptr);
    EXPECT_EQ(vfs_read("@plain"), "text");
    alarm(0);
}

static int vfs_ticks = 0;

TEST(core_vfs, TheScanSurvivesLoopsAndDanglingLinksAndIsDeterministic) {
    test_home_folders f;
    test_write_file(f.game + "tracks/a/terrain.hf", "hf");
    test_write_file(f.game + "Twin.png", "upper");
    test_write_file(f.game + "twin.png", "lower");
    test_write_file(f.t.file("outside/linked.txt"), "linked");
    ASSERT_EQ(symlink(f.game.c_str(), (f.game + "tracks/a/loop").c_str()), 0);
    ASSERT_EQ(symlink("..", (f.game + "tracks/up").c_str()), 0);
    ASSERT_EQ(symlink(f.t.file("nowhere").c_str(), (f.game + "dangling.png").c_str()), 0);
    ASSERT_EQ(symlink(f.t.file("outside").c_str(), (f.game + "outside").c_str()), 0);
    ASSERT_EQ(mkfifo((f.game + "fifo").c_str(), 0644), 0);
    FILE *big = fopen((f.game + "huge.bin").c_str(), "wb");
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(ftruncate(fileno(big), 2147483648LL), 0);  // sparse, beyond the 32-bit sizes
    fclose(big);
    std::string deep = f.game;
    for (int i = 0; i < 70; i++) {
        deep += "d/";
        if (i == 10) test_write_file(deep + "shallow.txt", "s");
    }
    test_write_file(deep + "deep.txt", "d");
    loading_tick_hook = [] { vfs_ticks++; };

    std::vector<std::string> first;
    for (int round = 0; round < 3; round++) {
        const char **names = vfs_build_index();
        std::vector<std::string> list;
        for (const char **n = names; *n; n++) list.push_back(*n);
        if (round == 0) first = list;
        EXPECT_EQ(list, first);
        EXPECT_EQ(vfs_read("@TWIN.PNG"), "upper") << round;  // case-twins: bytes decide
        vfs_shutdown();
    }
    std::vector<std::string> want = {"outside/linked.txt", "tracks/a/terrain.hf", "Twin.png"};
    std::string shallow = "d/d/d/d/d/d/d/d/d/d/d/shallow.txt";
    want.insert(want.begin(), shallow);
    EXPECT_EQ(first, want);
    EXPECT_GT(vfs_ticks, 0);
    loading_tick_hook = nullptr;
}
