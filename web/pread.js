// pread for the page's file system, in place of Emscripten's own, which (in 3.1.6) reads at the
// low 32 bits of the offset taken as a signed number: at an offset of 2 GiB or more it fails, and
// at 4 GiB or more it reads bytes from the wrong place. The reader follows offsets that a D88
// file gives it, wherever they point, and must find nothing past the end of the file, as on any
// other system.
mergeInto(LibraryManager.library, {
  fd_pread__deps: ["$SYSCALLS", "$FS"],
  fd_pread: function (fd, iov, iovcnt, offsetLow, offsetHigh, pnum) {
    const kEinval = 28;
    const kEoverflow = 61;
    const offset = offsetHigh * 0x100000000 + (offsetLow >>> 0);
    if (offset < 0) return kEinval;
    if (offset >= 0x20000000000000) return kEoverflow;
    try {
      const stream = SYSCALLS.getStreamFromFD(fd);
      let done = 0;
      for (let i = 0; i < iovcnt; i++) {
        const pointer = HEAP32[(iov + i * 8) >> 2];
        const length = HEAP32[(iov + i * 8 + 4) >> 2];
        const got = FS.read(stream, HEAP8, pointer, length, offset + done);
        done += got;
        if (got < length) break;
      }
      HEAP32[pnum >> 2] = done;
      return 0;
    } catch (error) {
      if (typeof FS === "undefined" || !(error instanceof FS.ErrnoError)) throw error;
      return error.errno;
    }
  },
});
