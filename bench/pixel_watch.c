/* Starts a program and watches the screen's pixels to tell when it drew what a
 * person sees, without asking the program anything.
 *
 *   pixel_watch WATCH_MS -- PROGRAM [ARGS...]
 *
 * Grabs the top-left 1024 × 768 of the X screen every ~10 ms for WATCH_MS from the
 * exec, and prints one JSON line:
 *   {"pid": …, "mapped": ms, "settled": ms, "stable": ms, "frames": n, "changes": n}
 * mapped   first grab that differs from the screen before the start (the window's
 *          first pixels, usually its empty background);
 * settled  start of the last run of identical grabs, i.e. when the final picture
 *          (the page drawn with its content) appeared; "stable" says how long it
 *          then stayed the same until WATCH_MS, so a caller can demand ≥ 400 ms.
 * A first line "pid N" comes at once, so the caller can read the program's memory
 * meanwhile. The program keeps running; the caller ends it. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Grabs through shared memory when the server offers it: no copy over the socket,
 * so a grab costs about a millisecond and the watch disturbs the start little. */
static XShmSegmentInfo shm;
static XImage *shared_image;

static void setup_shared(Display *display, int width, int height) {
  if (!XShmQueryExtension(display)) return;
  Visual *visual = DefaultVisual(display, DefaultScreen(display));
  int depth = DefaultDepth(display, DefaultScreen(display));
  shared_image = XShmCreateImage(display, visual, depth, ZPixmap, NULL, &shm, width, height);
  if (shared_image == NULL) return;
  shm.shmid = shmget(IPC_PRIVATE, (size_t)shared_image->bytes_per_line * height, IPC_CREAT | 0600);
  shm.shmaddr = shared_image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  XShmAttach(display, &shm);
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, NULL); /* freed once both sides detach */
}

static uint64_t hash_image(const XImage *image) {
  uint64_t hash = 1469598103934665603ull;
  const uint64_t *words = (const uint64_t *)image->data;
  size_t count = (size_t)image->bytes_per_line * image->height / 8;
  for (size_t i = 0; i < count; i++) hash = (hash ^ words[i]) * 1099511628211ull;
  return hash;
}

static uint64_t grab(Display *display, Window root, int width, int height) {
  if (shared_image != NULL) {
    XShmGetImage(display, root, shared_image, 0, 0, AllPlanes);
    return hash_image(shared_image);
  }
  XImage *image = XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == NULL) return 0;
  uint64_t hash = hash_image(image);
  XDestroyImage(image);
  return hash;
}

int main(int argc, char **argv) {
  if (argc < 4 || strcmp(argv[2], "--") != 0) {
    fprintf(stderr, "usage: %s WATCH_MS -- PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const double watch_ms = atof(argv[1]);
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "pixel_watch: no X display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  int width = DisplayWidth(display, DefaultScreen(display));
  int height = DisplayHeight(display, DefaultScreen(display));
  if (width > 1024) width = 1024;
  if (height > 768) height = 768;

  setup_shared(display, width, height);
  const uint64_t before = grab(display, root, width, height);
  const double start = now_ms();
  pid_t pid = fork();
  if (pid == 0) {
    /* Standard output is this tool's answer; the program's own lines go nowhere. */
    FILE *null_out = freopen("/dev/null", "w", stdout);
    (void)null_out;
    execvp(argv[3], argv + 3);
    perror("exec");
    _exit(127);
  }
  printf("pid %d\n", pid);
  fflush(stdout);

  double mapped = -1, last_change = 0;
  uint64_t last = before;
  int frames = 0, changes = 0;
  for (double t = 0; (t = now_ms() - start) < watch_ms;) {
    uint64_t hash = grab(display, root, width, height);
    frames++;
    if (hash != last) {
      if (mapped < 0) mapped = t;
      last_change = t;
      last = hash;
      changes++;
    }
    usleep(10000);
  }
  const double end = now_ms() - start;
  printf("{\"pid\":%d,\"mapped\":%.0f,\"settled\":%.0f,\"stable\":%.0f,\"frames\":%d,\"changes\":%d}\n", pid, mapped,
         changes > 0 ? last_change : -1, end - last_change, frames, changes);
  XCloseDisplay(display);
  return 0;
}
