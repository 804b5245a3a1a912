// Runs a command and writes its wall time in seconds and its peak resident
// memory in KiB, as the kernel accounts them, to FIGURES as one line
// "WALL_SECONDS PEAK_KIB". The command keeps this program's standard streams;
// its exit status is passed on.
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: measure FIGURES COMMAND [ARG...]\n");
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0) return perror("fork"), 2;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) return perror("wait4"), 2;
  clock_gettime(CLOCK_MONOTONIC, &end);
  double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  FILE* figures = fopen(argv[1], "w");
  if (!figures) return perror(argv[1]), 2;
  fprintf(figures, "%.3f %ld\n", wall, usage.ru_maxrss);
  if (fclose(figures) != 0) return perror(argv[1]), 2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
