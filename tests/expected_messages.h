// The tool's messages, spelled out as the Shift_JIS bytes it must write, independently of the
// tool's own message table.
#ifndef D88CUT_TESTS_EXPECTED_MESSAGES_H_
#define D88CUT_TESTS_EXPECTED_MESSAGES_H_

#include <cstdint>
#include <string>

namespace d88test {

// "83 74 83 40" -> the bytes.
std::string HexBytes(const std::string& text);

// "ファイルをオープンできません.\n"
extern const std::string kCannotOpen;
// "Disk A を認識しました.\n", and the same of Disk B and the User Disk.
extern const std::string kDiskA;
extern const std::string kDiskB;
extern const std::string kUserDisk;
// "ファイルを読み込めませんでした.\n"
extern const std::string kCannotRead;
// "メモリが足りません.\n"
extern const std::string kOutOfMemory;
// "標準出力に書き込めませんでした.\n"
extern const std::string kCannotWriteOutput;
// "Enter キーを押すと閉じます / Press Enter to close: "
extern const std::string kPressEnterToClose;

// "NAME を書き込めませんでした.\n"
std::string CannotWrite(const std::string& name);
// "HIDDEN が残りました.\n"
std::string LeftBehind(const std::string& hidden);
// "NAME はファイルを読み込めなかったので書き込みませんでした.\n"
std::string NotWrittenAfterReadFailure(const std::string& name);
// "書き出し先のフォルダー / Output folder: PATH\n"
std::string OutputFolder(const std::string& path);

// "NAME のセクタ C c H h R r " followed by what the dump says of it, for each status byte that
// says the controller could not read the sector (its kind and "(状態 XX).").
std::string SectorReadError(const std::string& name, int c, int h, int r, std::uint8_t status);
// "NAME のセクタ C c H h R r は削除データです.\n"
std::string SectorDeleted(const std::string& name, int c, int h, int r);
// "NAME のセクタ C c H h R r には同じ ID で内容の違う記録があります. 最初の記録を使いました.\n"
std::string SectorDifferingCopy(const std::string& name, int c, int h, int r);
// "NAME は TOTAL バイト中 READ バイトしか読めませんでした.\n"
std::string ShortRead(const std::string& name, int total, int read);
// "イメージ N は SIZE バイトのはずですが, HELD バイトしかありません.\n"
std::string ImageCutShort(int number, std::int64_t size, std::int64_t held);
// "知っているディスクはありませんでした (調べたイメージ N 個).\n"
std::string NoKnownDisk(int images);
// "D88 ファイルではありません (先頭に D88 のイメージのヘッダーがありません).\n"
std::string NotD88File();

// Why a file could not be opened or written, and where a short file stopped.
// "NAME というファイルはありません.\n"
std::string NoSuchFile(const std::string& name);
// "NAME はフォルダーです.\n"
std::string IsAFolder(const std::string& name);
// "NAME を読む権限がありません.\n"
std::string NoPermissionToRead(const std::string& name);
// "NAME は名前が長すぎます.\n"
std::string NameTooLong(const std::string& name);
// "NAME を置くフォルダーがありません.\n"
std::string NoFolderFor(const std::string& name);
// "NAME は FIFO です.\n"
std::string IsAFifo(const std::string& name);
// "NAME はソケットです.\n"
std::string IsASocket(const std::string& name);
// "NAME はデバイスです.\n"
std::string IsADevice(const std::string& name);
// "NAME は読んでいる D88 ファイルそのものです.\n"
std::string IsTheD88File(const std::string& name);
// "NAME は読み取り専用です.\n"
std::string IsReadOnly(const std::string& name);
// "NAME は読み取り専用のファイルシステムにあります.\n"
std::string OnAReadOnlyFileSystem(const std::string& name);
// "NAME を書くディスクに空きがありません.\n"
std::string NoSpaceFor(const std::string& name);
// "NAME はファイルの大きさの上限を超えます.\n"
std::string PastTheFileSizeLimit(const std::string& name);
// "NAME を書く権限がありません.\n"
std::string NoPermissionToWrite(const std::string& name);
// "NAME を開けませんでした (システムのエラー ERROR).\n"
std::string OpenSystemError(const std::string& name, const std::string& error);
// "NAME を書けませんでした (システムのエラー ERROR).\n"
std::string WriteSystemError(const std::string& name, const std::string& error);
// "NAME を開けませんでした (システムのエラー番号 N).\n"
std::string OpenSystemErrorNumber(const std::string& name, int error);
// "NAME を書けませんでした (システムのエラー番号 N).\n"
std::string WriteSystemErrorNumber(const std::string& name, int error);
// "NAME は N バイトを超えるので読めません.\n"
std::string TooLongToRead(const std::string& name, std::int64_t limit);
// "NAME はセクタ C c H h R r がないので, そこで終わりました.\n"
std::string StoppedAtMissing(const std::string& name, int c, int h, int r);
// "NAME はセクタ C c H h R r のデータが SIZE バイトしかないので, そこで終わりました.\n"
std::string StoppedAtShort(const std::string& name, int c, int h, int r, int size);
// "ファイルはイメージ N 個の後も続いていますが, 先頭から OFFSET バイトより後は読みませんでした.\n"
std::string ImagesPastLimit(int images, std::int64_t offset);
// The answer to --help: what the tool does, "Usage: PROGRAM [d88file]", where the manual is.
std::string Help(const std::string& program);

}  // namespace d88test

#endif  // D88CUT_TESTS_EXPECTED_MESSAGES_H_
