// A qemu-user plugin that counts the guest instructions a program executes, in total and by the
// file its code was mapped from (the executable, libopencv_core.so.406, libc.so.6, ...), so that
// two architectures can be compared on the same work: emulated time says nothing about a phone.
//   qemu-aarch64 -plugin libcount_insns.so,out=FILE PROGRAM ...
// writes "TOTAL<TAB>total" and one "COUNT<TAB>file" line per file to FILE (stderr without out=).
// Counts are added per translated block as it starts, like qemu's own instruction counter: a
// block left early by a fault counts whole. One counter set for every thread: the program under
// test runs single-threaded (OPENCV_FOR_THREADS_NUM=1).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qemu_plugin_api.h"

__attribute__((visibility("default"))) int qemu_plugin_version = KORVEL_QEMU_PLUGIN_VERSION;

enum { kMaxFiles = 512, kMaxRanges = 4096 };

typedef struct {
    uintptr_t start, end;
    int file;
} Range;

static char* files[kMaxFiles];
static uint64_t counts[kMaxFiles];
static int fileCount;
static Range ranges[kMaxRanges];
static int rangeCount;
static char* outPath;

static int FileIndex(const char* name) {
    for (int i = 0; i < fileCount; ++i)
        if (strcmp(files[i], name) == 0) return i;
    if (fileCount == kMaxFiles) return 0;  // the first entry, "[other]", takes the overflow
    files[fileCount] = strdup(name);
    return fileCount++;
}

// The host's view of the mappings: in user mode the guest's code is mapped from its files by
// the host kernel, so the host address of an instruction names the file it came from.
static void ReadMaps(void) {
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps) return;
    rangeCount = 0;
    char line[4096];
    while (rangeCount < kMaxRanges && fgets(line, sizeof line, maps)) {
        unsigned long start, end;
        char perms[8];
        int pathAt = 0;
        if (sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3) continue;
        char* path = line + pathAt;
        path[strcspn(path, "\n")] = 0;
        const char* base = strrchr(path, '/');
        base = base ? base + 1 : (*path ? path : "[anonymous]");
        ranges[rangeCount++] = (Range){start, end, FileIndex(base)};
    }
    fclose(maps);
}

static int FileOf(uintptr_t address) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < rangeCount; ++i)
            if (address >= ranges[i].start && address < ranges[i].end) return ranges[i].file;
        ReadMaps();  // a library loaded since the last look
    }
    return 0;
}

static void OnTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    if (n == 0) return;
    const uintptr_t address = (uintptr_t)qemu_plugin_insn_haddr(qemu_plugin_tb_get_insn(tb, 0));
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64,
                                             &counts[FileOf(address)], n);
}

static void OnExit(qemu_plugin_id_t id, void* userdata) {
    (void)id;
    (void)userdata;
    uint64_t total = 0;
    for (int i = 0; i < fileCount; ++i) total += counts[i];
    FILE* out = outPath ? fopen(outPath, "w") : NULL;
    if (outPath && !out) fprintf(stderr, "count_insns: cannot write %s\n", outPath);
    FILE* to = out ? out : stderr;
    fprintf(to, "%llu\ttotal\n", (unsigned long long)total);
    for (int i = 0; i < fileCount; ++i)
        if (counts[i] > 0) fprintf(to, "%llu\t%s\n", (unsigned long long)counts[i], files[i]);
    if (out) fclose(out);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const qemu_info_t* info, int argc,
                                                               char** argv) {
    (void)info;
    for (int i = 0; i < argc; ++i)
        if (strncmp(argv[i], "out=", 4) == 0) outPath = strdup(argv[i] + 4);
    FileIndex("[other]");
    qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslate);
    qemu_plugin_register_atexit_cb(id, OnExit, NULL);
    return 0;
}
