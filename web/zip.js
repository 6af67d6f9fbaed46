// A zip archive of a list of files, each deflated by the browser (or stored, where deflating
// does not make it smaller), with UTF-8 names. Enough of the format for what the page writes:
// fewer than 65,535 files and 4 GiB, no encryption, no extra fields.

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// The deflated bytes, or null where the browser cannot deflate (CompressionStream came late to
// some), and then the file is stored as it is.
async function deflateRaw(bytes) {
  if (typeof CompressionStream !== "function") return null;
  try {
    // Written straight into the stream: by way of a Blob, each file costs the browser a round
    // trip to its blob store.
    const stream = new CompressionStream("deflate-raw");
    const writer = stream.writable.getWriter();
    // A failure on the way shows in the readable side, awaited below.
    writer.write(bytes).catch(() => {});
    writer.close().catch(() => {});
    return new Uint8Array(await new Response(stream.readable).arrayBuffer());
  } catch {
    return null;
  }
}

// The time as MS-DOS keeps it, local time, to two seconds.
function dosDateTime(date) {
  const time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
  const day = ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
  return [time, day];
}

// entries: [{name, data: Uint8Array}]. Returns a Blob of type application/zip.
async function makeZip(entries, date = new Date()) {
  const [time, day] = dosDateTime(date);
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  // The browser deflates them all at once, in the background.
  const deflated = await Promise.all(entries.map((entry) => deflateRaw(entry.data)));
  entries.forEach((entry, i) => {
    const name = encoder.encode(entry.name);
    const stored = !deflated[i] || deflated[i].length >= entry.data.length;
    const body = stored ? entry.data : deflated[i];
    const fields = {
      method: stored ? 0 : 8,
      crc: crc32(entry.data),
      compressed: body.length,
      size: entry.data.length,
    };
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    writeCommon(local, 4, fields, name.length, time, day);
    parts.push(local, name, body);
    const record = new DataView(new ArrayBuffer(46));
    record.setUint32(0, 0x02014b50, true);
    record.setUint16(4, 20, true); // made by: MS-DOS, zip 2.0
    writeCommon(record, 6, fields, name.length, time, day);
    record.setUint32(42, offset, true);
    central.push(record, name);
    offset += 30 + name.length + body.length;
  });
  const centralSize = central.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, end], { type: "application/zip" });
}

// The fields that the local header and the central record share, from "version needed" on.
function writeCommon(view, at, fields, nameLength, time, day) {
  view.setUint16(at, 20, true); // version needed: 2.0
  view.setUint16(at + 2, 0x0800, true); // names are UTF-8
  view.setUint16(at + 4, fields.method, true);
  view.setUint16(at + 6, time, true);
  view.setUint16(at + 8, day, true);
  view.setUint32(at + 10, fields.crc, true);
  view.setUint32(at + 14, fields.compressed, true);
  view.setUint32(at + 18, fields.size, true);
  view.setUint16(at + 22, nameLength, true);
}
