// The tool in the page: `d88cut FILE` run in an empty folder of the page's in-memory file
// system, the files it wrote, and its account of the run, which holds all it said.
const ToolRun = (() => {
  "use strict";

  let tool = null;
  // What the run in progress does each time the tool writes to its console: its messages are
  // in the account, but when it speaks is when it has written a file.
  let consoleSink = null;
  function onConsole(stream, bytes) {
    if (consoleSink) consoleSink(stream, bytes);
  }

  function load() {
    return createD88cut({
      onConsole,
      // Anything written to the standard streams other than through the tool's console also
      // reaches the page as bytes, never decoded as UTF-8 on the way.
      preRun: [(module) => module.FS.init(() => null, (byte) => onConsole(1, [byte]),
                                         (byte) => onConsole(2, [byte]))],
    }).then((module) => {
      tool = module;
      tool.FS.mkdir("/in");
      tool.FS.mkdir("/out");
    });
  }

  function pad(number) {
    return String(number).padStart(2, "0");
  }

  let runNumber = 0;

  // Runs the tool on `bytes`. The tool writes each file just after it says it is cutting it,
  // and says something before it writes the next, so each time it speaks the folder holds at
  // most the one file written since: that file is taken away at once, and a later file of the
  // same name (from a later image) cannot replace it. The files taken pair, in order, with the
  // account's written files; when the account holds two or more recognised disks, each disk's
  // files go into a folder of their own, named by its image's number and kind.
  // Returns {account, files: [{name, data, file, image}]}.
  function run(bytes) {
    const FS = tool.FS;
    const id = ++runNumber;
    const input = `/in/${id}`;
    const home = `/out/${id}`;
    FS.writeFile(input, bytes);
    FS.mkdir(home);
    const taken = [];
    const take = () => {
      for (const name of FS.readdir(home)) {
        const path = `${home}/${name}`;
        if (name === "." || name === ".." || !FS.isFile(FS.stat(path).mode)) continue;
        taken.push({ name, data: FS.readFile(path) });
        FS.unlink(path);
      }
    };
    consoleSink = take;
    FS.chdir(home);
    let json;
    try {
      json = tool.ccall("d88cut_run", "string", ["string"], [input]);
      take();
    } finally {
      consoleSink = null;
      FS.chdir("/");
      FS.rmdir(home);
      FS.unlink(input);
    }
    const account = JSON.parse(json);
    const written = account.images.flatMap((image) => image.files
      .filter((file) => file.write === "written").map((file) => ({ image, file })));
    if (written.length !== taken.length ||
        written.some(({ file }, i) => file.name !== taken[i].name)) {
      throw new Error(`the files written (${taken.map((file) => file.name).join(", ")}) ` +
                      "are not those of the run's account");
    }
    const folders = Account.recognised(account).length > 1;
    const files = written.map(({ image, file }, i) => ({
      name: folders ? `${pad(image.index + 1)} ${image.kind}/${file.name}` : file.name,
      data: taken[i].data, file, image }));
    return { account, files };
  }

  return { load, run };
})();
