// The page's words in its two languages, and how an element keeps following the language: an
// element says which message it shows (data-i18n) and with what arguments (data-args), so that
// a switch of language rewrites every one of them.
const Texts = (() => {
  "use strict";

  const texts = {
    en: {
      title: "d88cut: the files of a D88 disk image, cut in your browser",
      language: "Language",
      intro: "d88cut recognises Disk A, Disk B and the User Disk in a D88 or D77 file and cuts the files of Disk A and Disk B out of it, byte for byte, as the command-line tool does.",
      choose: "Choose D88 or D77 files",
      dropHint: "or drop them here. Several files are cut one after the other.",
      privacy: "Everything happens in this page: your files are not uploaded, and the page loads nothing from elsewhere.",
      loading: "Loading the tool…",
      ready: "Ready.",
      loadFailed: "The tool could not be loaded: {0}",
      working: "Cutting {0}…",
      done: "{0}: done in {1} ms.",
      runFailed: "{0} could not be cut: {1}",
      exit: "Exit status {0}:",
      // What the status says, from the run's account.
      whyWhole: "whole: {0} files cut, every one complete.",
      whyWholeNoFiles: "done: no file to cut.",
      whyUsage: "the tool was not given one file.",
      whyNotOpened: "the file could not be opened.",
      whyNotD88: "this is not a D88 file.",
      whyNoKnownDisk: "no disk that the tool knows, in {0} images.",
      whyNotWhole: "not whole.",
      whyShort: "{0} short: {1}.",
      whyFlagged: "the dump flags {0}: {1}.",
      whyNotWritten: "not written: {0}.",
      whyLeftBehind: "left under a hidden name beside its file, to be looked at and removed: {0}.",
      whyCutShort: "the file ends inside image {0}: {1} of {2} bytes.",
      whyReadFailed: "a read of the file failed.",
      whyOutOfMemory: "memory ran out.",
      shortFile: "{0} ({1} of {2} bytes)",
      flaggedSector: "C {0} H {1} R {2} in {3}",
      filesCount: "{0} files",
      sectorsCount: "{0} sectors",
      oneFile: "1 file",
      oneSector: "1 sector",
      warnings: "Warnings ({0})",
      console: "What the tool said",
      consoleEnglish: "The same in English",
      // The tool's messages, by the key the run gives each, with its fields.
      "said:usage": "Usage: {program} [d88file]",
      "said:version": "d88cut {version}",
      "said:cannot_open": "The file cannot be opened.",
      "said:not_d88_file": "This is not a D88 file.",
      "said:recognised": "{disk} recognised.",
      "said:cutting": "cutting ... {file}",
      "said:short_read": "{file}: only {kept} of its {length} bytes could be read.",
      "said:cannot_write": "{file} could not be written.",
      "said:left_behind": "{hidden_name} was left behind.",
      "said:not_written_after_read_failure": "{file} was not written: a read of the file failed.",
      "said:cannot_read": "A read of the file failed.",
      "said:out_of_memory": "Memory ran out.",
      "said:image_cut_short": "Image {image} should be {disk_size} bytes, but the file holds only {held}.",
      "said:no_known_disk": "No disk that the tool knows (images looked at: {images}).",
      "said:sector_read_error": "{file}: sector C {c} H {h} R {r} {status_word:word} (status {status:X}).",
      "said:sector_deleted": "{file}: sector C {c} H {h} R {r} holds deleted data.",
      "said:sector_differing_copy": "{file}: sector C {c} H {h} R {r} has another record with the same ID and other data; the first was used.",
      saidAsIs: "{0}",
      messagesLost: "Memory ran out for {0} more of the tool's messages, which the console got but the account could not keep.",
      // What a sector's status byte says, by the reader's word for it.
      "word:id_crc_error": "has an ID CRC error",
      "word:data_crc_error": "has a data CRC error",
      "word:no_address_mark": "has no address mark",
      "word:no_data_mark": "has no data mark",
      "word:read_error": "is a read error",
      zip: "Download all files, and the run's log as {1}: {0}",
      log: "Download the run's log alone: {0}",
      noFiles: "The tool cut no file from this one.",
      files: "Files ({0})",
      name: "File",
      bytes: "Bytes",
      state: "State",
      sha1: "SHA-1",
      fileWhole: "whole",
      fileShort: "short: {0} of {1} bytes",
      fileEmpty: "empty: none of its {0} bytes",
      fileNotWritten: "not written",
      fileFlagged: "whole, from sectors the dump flags: {0}",
      fileFlags: "{0}; the dump flags: {1}",
      fileSectorStatus: "C {0} H {1} R {2} {3} (status {4:X})",
      fileSectorDeleted: "C {0} H {1} R {2} holds deleted data",
      fileSectorDifferingCopy: "C {0} H {1} R {2} has another copy with other data; the first was used",
      map: "Map of the disk images",
      mapHelp: "Each column is a cylinder, each band a head, each square a record of the track in the order the file holds it. Choose a square, or move with the arrow keys, to read what it is.",
      mapScroll: "The map is wider than the window: scroll it sideways for all {0} cylinders.",
      noImages: "The file holds no complete disk image.",
      imageKnown: "Image {0}: {1}, \u201c{2}\u201d",
      imageUnknown: "Image {0}: not recognised, \u201c{1}\u201d",
      counts: "{0} sectors cut, {1} missing, {2} short, {3} not cut, {4} flagged",
      legend: "Key",
      stateCut: "cut into a file (files alternate in two shades)",
      statePresent: "present, not cut",
      stateMissing: "missing",
      stateShort: "short",
      stateFailed: "read failed",
      stateLabel: "label",
      stateFlagged: "flagged by the dump",
      cylinders: "C {0}–{1}",
      position: "H{0} #{1}",
      gridCaption: "Sectors of image {0}",
      chosen: "Chosen sector",
      noneChosen: "No square chosen yet.",
      noRecord: "Slot {0}, record {1}: no record.",
      sectorAt: "Slot {0}, C {1} H {2} R {3} N {4}: {5}",
      sectorCut: "cut into {0}",
      sectorPresent: "present, not cut",
      sectorMissing: "missing; {0} stops here",
      sectorShort: "shorter than a sector; {0} stops here",
      sectorFailed: "the read failed; {0} stops here",
      sectorLabel: "the label sector",
      withNote: "{0}; {1}",
      flagStatus: "flagged by the dump: it {0} (status {1:X})",
      flagDeleted: "flagged by the dump: a deleted-data mark",
      flagDifferingCopy: "flagged by the dump: the track holds another copy with other data",
      flagLaterCopy: "a later copy of a sector with the same ID, which no read reaches",
      // Why, where and what else the run said (help, the causes of a failure, where a short
      // file stopped, the images past the 64th), and the words of each cause.
      "said:help": "d88cut: recognises Disk A, Disk B and the User Disk in a D88 file by their labels, and cuts the files of Disk A and Disk B into the current folder.\nUsage: {program} [d88file]\nManual: man d88cut and man -L ja d88cut (on Windows d88cut.txt and d88cut.ja.txt), README.md, README.ja.md.",
      "said:open_failure_cause": "{file}: {cause:word}.",
      "said:open_failure_system_error": "{file} could not be opened: the system said {error_name}.",
      "said:open_failure_error_number": "{file} could not be opened: the system gave error number {error}.",
      "said:write_failure_cause": "{file}: {cause:word}.",
      "said:write_failure_system_error": "{file} could not be written: the system said {error_name}.",
      "said:write_failure_error_number": "{file} could not be written: the system gave error number {error}.",
      "said:stopped_at_missing_sector": "{file} stops at sector C {c} H {h} R {r}, which is missing.",
      "said:stopped_at_short_sector": "{file} stops at sector C {c} H {h} R {r}, whose data is only {data_size} bytes.",
      "said:images_past_limit": "The file goes on past {images} images; what follows its first {unread_from} bytes was not read.",
      "word:missing": "there is no such file, or no folder to put it in",
      "word:folder": "it is a folder",
      "word:fifo": "it is a FIFO",
      "word:socket": "it is a socket",
      "word:device": "it is a device",
      "word:the_d88_file": "it is the D88 file being read",
      "word:read_only": "it is read-only",
      "word:too_long": "it is longer than the 268,435,456 bytes the tool reads",
      "word:read_only_file_system": "it is on a read-only file system",
      "word:no_space": "the disk has no space left",
      "word:file_too_large": "it would pass the limit of a file's size",
      "word:no_permission": "there is no permission for it",
      "word:name_too_long": "its name is too long",
      whyImagesPastLimit: "the file goes on past {0} images, after its first {1} bytes, unread.",
    },
    ja: {
      title: "d88cut: D88 ディスクイメージのファイルをブラウザで切り出す",
      language: "言語",
      intro: "d88cut は D88・D77 ファイルの中の Disk A、Disk B、User Disk を認識し、Disk A と Disk B のファイルをコマンドライン版と同じく 1 バイトも違えずに切り出します。",
      choose: "D88・D77 ファイルを選ぶ",
      dropHint: "か、ここにドロップしてください。複数のファイルは順に切り出します。",
      privacy: "処理はすべてこのページの中で行われます。ファイルはどこにも送られず、ページはほかから何も読み込みません。",
      loading: "ツールを読み込んでいます…",
      ready: "準備ができました。",
      loadFailed: "ツールを読み込めませんでした: {0}",
      working: "{0} を切り出しています…",
      done: "{0}: {1} ms で終わりました。",
      runFailed: "{0} を切り出せませんでした: {1}",
      exit: "終了ステータス {0}:",
      whyWhole: "完全: {0} 個のファイルをすべて切り出しました。",
      whyWholeNoFiles: "完了: 切り出すファイルはありません。",
      whyUsage: "ファイルが 1 つ渡されませんでした。",
      whyNotOpened: "ファイルを開けませんでした。",
      whyNotD88: "D88 ファイルではありません。",
      whyNoKnownDisk: "知っているディスクがありません (イメージ {0} 個)。",
      whyNotWhole: "不完全です。",
      whyShort: "短いファイル {0}: {1}。",
      whyFlagged: "ダンプの警告 {0}: {1}。",
      whyNotWritten: "書き込めなかったファイル: {0}。",
      whyLeftBehind: "隠し名のままファイルの隣に残ったもの (確かめて削除してください): {0}。",
      whyCutShort: "ファイルはイメージ {0} の途中で終わっています: {2} バイト中 {1} バイト。",
      whyReadFailed: "ファイルの読み込みに失敗しました。",
      whyOutOfMemory: "メモリが足りませんでした。",
      shortFile: "{0} ({2} バイト中 {1} バイト)",
      flaggedSector: "{3} の C {0} H {1} R {2}",
      filesCount: "{0} 個",
      sectorsCount: "{0} セクター",
      oneFile: "1 個",
      oneSector: "1 セクター",
      warnings: "警告 ({0})",
      console: "ツールの出力",
      consoleEnglish: "英語で",
      "said:usage": "使い方: {program} [d88file]",
      "said:version": "d88cut {version}",
      "said:cannot_open": "ファイルをオープンできません。",
      "said:not_d88_file": "D88 ファイルではありません。",
      "said:recognised": "{disk} を認識しました。",
      "said:cutting": "cutting ... {file}",
      "said:short_read": "{file} は {length} バイト中 {kept} バイトしか読めませんでした。",
      "said:cannot_write": "{file} を書き込めませんでした。",
      "said:left_behind": "{hidden_name} が残りました。",
      "said:not_written_after_read_failure": "{file} はファイルを読み込めなかったので書き込みませんでした。",
      "said:cannot_read": "ファイルを読み込めませんでした。",
      "said:out_of_memory": "メモリが足りません。",
      "said:image_cut_short": "イメージ {image} は {disk_size} バイトのはずですが、{held} バイトしかありません。",
      "said:no_known_disk": "知っているディスクはありませんでした (調べたイメージ {images} 個)。",
      "said:sector_read_error": "{file} のセクタ C {c} H {h} R {r} は{status_word:word} (状態 {status:X})。",
      "said:sector_deleted": "{file} のセクタ C {c} H {h} R {r} は削除データです。",
      "said:sector_differing_copy": "{file} のセクタ C {c} H {h} R {r} には同じ ID で内容の違う記録があります。最初の記録を使いました。",
      messagesLost: "ツールのメッセージのうち {0} 個は、コンソールには出ましたが、メモリが足りず記録できませんでした。",
      "word:id_crc_error": " ID の CRC エラーです",
      "word:data_crc_error": "データの CRC エラーです",
      "word:no_address_mark": "アドレスマークがありません",
      "word:no_data_mark": "データマークがありません",
      "word:read_error": "読み取りエラーです",
      zip: "すべてのファイルと実行のログ ({1}) をダウンロード: {0}",
      log: "実行のログだけをダウンロード: {0}",
      noFiles: "このファイルからは何も切り出されませんでした。",
      files: "ファイル ({0})",
      name: "ファイル",
      bytes: "バイト",
      state: "状態",
      sha1: "SHA-1",
      fileWhole: "完全",
      fileShort: "短い: {1} バイト中 {0} バイト",
      fileEmpty: "空: {0} バイト中 0 バイト",
      fileNotWritten: "書き込めませんでした",
      fileFlagged: "完全。ただしダンプの警告のあるセクターを含みます: {0}",
      fileFlags: "{0}。ダンプの警告: {1}",
      fileSectorStatus: "C {0} H {1} R {2} は{3} (状態 {4:X})",
      fileSectorDeleted: "C {0} H {1} R {2} は削除データです",
      fileSectorDifferingCopy: "C {0} H {1} R {2} には同じ ID で内容の違う記録があり、最初の記録を使いました",
      map: "ディスクイメージのマップ",
      mapHelp: "列がシリンダー、帯がヘッド、四角がトラックのレコード (ファイル内の順) です。四角を選ぶか矢印キーで動くと、その内容が表示されます。",
      mapScroll: "マップは画面より広いので、横にスクロールするとシリンダー {0} 本をすべて見られます。",
      noImages: "このファイルには完全なディスクイメージがありません。",
      imageKnown: "イメージ {0}: {1}「{2}」",
      imageUnknown: "イメージ {0}: 認識されません「{1}」",
      counts: "切り出し {0} セクター、欠落 {1}、不足 {2}、切り出されないもの {3}、ダンプの警告 {4}",
      legend: "凡例",
      stateCut: "切り出し (ファイルごとに 2 色を交互に)",
      statePresent: "あるが切り出さない",
      stateMissing: "欠落",
      stateShort: "データ不足",
      stateFailed: "読み込み失敗",
      stateLabel: "ラベル",
      stateFlagged: "ダンプの警告",
      cylinders: "C {0}–{1}",
      position: "H{0} #{1}",
      gridCaption: "イメージ {0} のセクター",
      chosen: "選んだセクター",
      noneChosen: "まだ四角が選ばれていません。",
      noRecord: "スロット {0}、レコード {1}: レコードなし。",
      sectorAt: "スロット {0}、C {1} H {2} R {3} N {4}: {5}",
      sectorCut: "{0} に切り出し",
      sectorPresent: "あるが切り出さない",
      sectorMissing: "欠落。{0} はここで終わります",
      sectorShort: "データがセクターより短い。{0} はここで終わります",
      sectorFailed: "読み込みに失敗。{0} はここで終わります",
      sectorLabel: "ラベルのセクター",
      withNote: "{0}。{1}",
      flagStatus: "ダンプの警告: {0} (状態 {1:X})",
      flagDeleted: "ダンプの警告: 削除データマーク",
      flagDifferingCopy: "ダンプの警告: 同じ ID で内容の違う別のコピーがある",
      flagLaterCopy: "同じ ID のセクターの後のコピー。どの読み込みにも使われない",
      "said:help": "d88cut: D88 ファイルの中の Disk A、Disk B、User Disk をラベルで認識し、Disk A と Disk B のファイルを今のフォルダーに切り出します。\n使い方: {program} [d88file]\n説明書: man d88cut と man -L ja d88cut (Windows では d88cut.txt と d88cut.ja.txt)、README.md、README.ja.md。",
      "said:open_failure_cause": "{file}: {cause:word}。",
      "said:open_failure_system_error": "{file} を開けませんでした (システムのエラー {error_name})。",
      "said:open_failure_error_number": "{file} を開けませんでした (システムのエラー番号 {error})。",
      "said:write_failure_cause": "{file}: {cause:word}。",
      "said:write_failure_system_error": "{file} を書けませんでした (システムのエラー {error_name})。",
      "said:write_failure_error_number": "{file} を書けませんでした (システムのエラー番号 {error})。",
      "said:stopped_at_missing_sector": "{file} はセクタ C {c} H {h} R {r} がないので、そこで終わりました。",
      "said:stopped_at_short_sector": "{file} はセクタ C {c} H {h} R {r} のデータが {data_size} バイトしかないので、そこで終わりました。",
      "said:images_past_limit": "ファイルはイメージ {images} 個の後も続いていますが、先頭から {unread_from} バイトより後は読みませんでした。",
      "word:missing": "そのファイルか、置くフォルダーがありません",
      "word:folder": "フォルダーです",
      "word:fifo": "FIFO です",
      "word:socket": "ソケットです",
      "word:device": "デバイスです",
      "word:the_d88_file": "読んでいる D88 ファイルそのものです",
      "word:read_only": "読み取り専用です",
      "word:too_long": "ツールが読む 268,435,456 バイトを超えます",
      "word:read_only_file_system": "読み取り専用のファイルシステムにあります",
      "word:no_space": "ディスクに空きがありません",
      "word:file_too_large": "ファイルの大きさの上限を超えます",
      "word:no_permission": "権限がありません",
      "word:name_too_long": "名前が長すぎます",
      whyImagesPastLimit: "ファイルはイメージ {0} 個の後も続いています (先頭から {1} バイトより後は読んでいません)。",
    },
  };

  let language = (navigator.languages || [navigator.language || ""]).some((tag) =>
    /^ja\b/i.test(tag)) ? "ja" : "en";

  // How a place holder's value may be written: "{0:X}" a number in upper-case hexadecimal, as
  // the tool writes a status byte; "{name:word}" a word of the tool's own, in the language's
  // words for it.
  const formats = {
    X: (arg) => arg.toString(16).toUpperCase(),
    word: (arg, tongue) => text(`word:${arg}`, [], tongue),
  };

  // A message with its arguments put in: args is a list, whose items "{0}", "{1}" … name, or
  // an object of named fields ("{file}"). An argument {key, args} is a message itself, and an
  // argument {list} is its items joined as the language joins them.
  function text(key, args = [], tongue = language) {
    const value = (arg) => {
      if (arg && typeof arg === "object") {
        if (Array.isArray(arg.list)) return arg.list.map(value).join(tongue === "ja" ? "、" : ", ");
        return text(arg.key, arg.args, tongue);
      }
      return typeof arg === "number" ? arg.toLocaleString("en-US") : String(arg);
    };
    const template = texts[tongue][key] ?? texts.en[key];
    return template.replace(/\{(\w+)(?::(\w+))?\}/g, (_, name, format) => {
      const arg = args[name];
      return format ? formats[format](arg, tongue) : value(arg);
    });
  }

  function has(key) {
    return key in texts.en;
  }

  // An element with data-lang keeps that language whatever the page's.
  function tongueOf(element) {
    return element.dataset.lang || language;
  }

  // Sets an element's text, or another attribute, to a message that follows the language.
  function say(element, key, args = [], attribute = "") {
    const words = text(key, args, tongueOf(element));
    if (attribute) {
      element.dataset.i18nAttr = attribute;
      element.setAttribute(attribute, words);
    } else {
      element.textContent = words;
    }
    element.dataset.i18n = key;
    if (Object.keys(args).length) element.dataset.args = JSON.stringify(args);
    return element;
  }

  function translate() {
    document.documentElement.lang = language;
    document.title = text("title");
    for (const element of document.querySelectorAll("[data-i18n]")) {
      const args = element.dataset.args ? JSON.parse(element.dataset.args) : [];
      const words = text(element.dataset.i18n, args, tongueOf(element));
      if (element.dataset.i18nAttr) element.setAttribute(element.dataset.i18nAttr, words);
      else element.textContent = words;
    }
    for (const button of document.querySelectorAll("[data-language]")) {
      button.setAttribute("aria-pressed", String(button.dataset.language === language));
    }
  }

  function setLanguage(tag) {
    language = tag;
    translate();
  }

  return { text, has, say, translate, setLanguage, language: () => language };
})();
