/* Runs a program many times, each time in a fresh copy of a sample directory,
 * interleaved with cp copying the same files, and prints figures:
 *
 *   runner time RUNS SAMPLE_DIR WORK_DIR PROGRAM
 *     median wall time per run of PROGRAM and of "cp FILES... copy/", and
 *     their ratio;
 *   runner memory RUNS SAMPLE_DIR WORK_DIR PROGRAM
 *     the program's peak resident set (VmHWM, read when it exits).
 *
 * Each run starts in a directory made for it alone, holding the regular files
 * of SAMPLE_DIR (and, for cp, an empty directory "copy"); the copies are made
 * outside the timed span. Nothing is judged: a run that ends with a status
 * other than 0 is counted and reported. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxFiles = 8, kMaxFileSize = 1 << 16 };

struct SampleFile {
  char name[256];
  unsigned char bytes[kMaxFileSize];
  size_t size;
};

static struct SampleFile samples[kMaxFiles];
static int sample_count;

static void fail(const char* what) {
  perror(what);
  exit(2);
}

static int by_name(const void* a, const void* b) {
  return strcmp(((const struct SampleFile*)a)->name, ((const struct SampleFile*)b)->name);
}

static void load_samples(const char* directory) {
  DIR* dir = opendir(directory);
  if (dir == NULL) fail(directory);
  struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", directory, entry->d_name);
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (sample_count == kMaxFiles || status.st_size > kMaxFileSize) {
      fprintf(stderr, "%s: too many or too large sample files\n", directory);
      exit(2);
    }
    struct SampleFile* file = &samples[sample_count++];
    snprintf(file->name, sizeof file->name, "%s", entry->d_name);
    int fd = open(path, O_RDONLY);
    if (fd < 0) fail(path);
    ssize_t got = read(fd, file->bytes, sizeof file->bytes);
    if (got < 0) fail(path);
    file->size = (size_t)got;
    close(fd);
  }
  closedir(dir);
  qsort(samples, (size_t)sample_count, sizeof samples[0], by_name);
}

/* Makes WORK/NAME holding the sample files (and an empty "copy" directory). */
static void make_copy(const char* work, const char* name, int with_copy_directory, char* path, size_t size) {
  snprintf(path, size, "%s/%s", work, name);
  if (mkdir(path, 0777) != 0) fail(path);
  for (int i = 0; i < sample_count; ++i) {
    char file_path[4096];
    snprintf(file_path, sizeof file_path, "%s/%s", path, samples[i].name);
    int fd = open(file_path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 || write(fd, samples[i].bytes, samples[i].size) != (ssize_t)samples[i].size) fail(file_path);
    close(fd);
  }
  if (with_copy_directory) {
    char copy_path[4096];
    snprintf(copy_path, sizeof copy_path, "%s/copy", path);
    if (mkdir(copy_path, 0777) != 0) fail(copy_path);
  }
}

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void run_in(const char* directory, char* const argv[]) {
  if (chdir(directory) != 0) _exit(126);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
  }
  execv(argv[0], argv);
  _exit(127);
}

/* Runs ARGV in DIRECTORY; returns the wall time in ms and sets *status. */
static double timed_run(const char* directory, char* const argv[], int* status) {
  double start = now_ms();
  pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) run_in(directory, argv);
  if (waitpid(pid, status, 0) != pid) fail("waitpid");
  return now_ms() - start;
}

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

static double median(double* values, int count) {
  qsort(values, (size_t)count, sizeof values[0], by_value);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

static int time_runs(int runs, const char* work, char* program) {
  double* program_ms = calloc((size_t)runs, sizeof(double));
  double* cp_ms = calloc((size_t)runs, sizeof(double));
  if (program_ms == NULL || cp_ms == NULL) fail("calloc");
  char cp_path[] = "/bin/cp";
  char* cp_argv[kMaxFiles + 3] = {cp_path};
  for (int i = 0; i < sample_count; ++i) cp_argv[i + 1] = samples[i].name;
  char copy_name[] = "copy";
  cp_argv[sample_count + 1] = copy_name;
  char* program_argv[] = {program, NULL};
  int program_failures = 0, cp_failures = 0;
  for (int run = 0; run < runs; ++run) {
    char name[64], program_dir[4096], cp_dir[4096];
    snprintf(name, sizeof name, "p%05d", run);
    make_copy(work, name, 0, program_dir, sizeof program_dir);
    snprintf(name, sizeof name, "c%05d", run);
    make_copy(work, name, 1, cp_dir, sizeof cp_dir);
    int status;
    /* Alternate which goes first, so that neither always finds the caches
     * as the other left them. */
    if (run % 2 == 0) {
      program_ms[run] = timed_run(program_dir, program_argv, &status);
      program_failures += status != 0;
      cp_ms[run] = timed_run(cp_dir, cp_argv, &status);
      cp_failures += status != 0;
    } else {
      cp_ms[run] = timed_run(cp_dir, cp_argv, &status);
      cp_failures += status != 0;
      program_ms[run] = timed_run(program_dir, program_argv, &status);
      program_failures += status != 0;
    }
  }
  double program_median = median(program_ms, runs), cp_median = median(cp_ms, runs);
  printf("  median wall time per run: %.3f ms; cp of the same files: %.3f ms; ratio program/cp: %.2f\n",
         program_median, cp_median, program_median / cp_median);
  if (program_failures || cp_failures) {
    printf("  runs that ended with a status other than 0: program %d, cp %d\n", program_failures, cp_failures);
  }
  free(program_ms);
  free(cp_ms);
  return 0;
}

/* The peak resident set of the program itself: VmHWM of its own address
 * space, read from /proc at the moment it exits (the child stops there under
 * ptrace). ru_maxrss would also count the forked copy of this runner before
 * the exec. */
static long peak_kib_of_run(const char* directory, char* const argv[]) {
  pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0) _exit(125);
    raise(SIGSTOP);
    run_in(directory, argv);
  }
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) fail("waitpid (start)");
  if (ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)(long)(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC)) != 0) {
    fail("ptrace");
  }
  long peak = -1;
  ptrace(PTRACE_CONT, pid, NULL, NULL);
  for (;;) {
    if (waitpid(pid, &status, 0) != pid) fail("waitpid");
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    int signal_to_pass = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      char path[64], line[256];
      snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
      FILE* file = fopen(path, "r");
      if (file == NULL) fail(path);
      while (fgets(line, sizeof line, file) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0) peak = strtol(line + 6, NULL, 10);
      }
      fclose(file);
    } else if (WSTOPSIG(status) != SIGTRAP) {
      signal_to_pass = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, NULL, (void*)(long)signal_to_pass);
  }
  return peak;
}

static int memory_runs(int runs, const char* work, char* program) {
  char* program_argv[] = {program, NULL};
  long highest = -1;
  for (int run = 0; run < runs; ++run) {
    char name[64], dir[4096];
    snprintf(name, sizeof name, "m%05d", run);
    make_copy(work, name, 0, dir, sizeof dir);
    long peak = peak_kib_of_run(dir, program_argv);
    if (peak > highest) highest = peak;
  }
  printf("  peak resident memory: %ld KiB (highest VmHWM of %d runs)\n", highest, runs);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s time|memory RUNS SAMPLE_DIR WORK_DIR PROGRAM\n", argv[0]);
    return 2;
  }
  int runs = atoi(argv[2]);
  if (runs < 1) runs = 1;
  load_samples(argv[3]);
  if (strcmp(argv[1], "time") == 0) return time_runs(runs, argv[4], argv[5]);
  if (strcmp(argv[1], "memory") == 0) return memory_runs(runs, argv[4], argv[5]);
  fprintf(stderr, "%s: unknown mode %s\n", argv[0], argv[1]);
  return 2;
}
