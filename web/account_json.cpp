// AccountJson: the account, field by field, in the names the page reads (account_json.h).
#include "web/account_json.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "d88/sector_status.h"
#include "extract/catalogue.h"
#include "extract/command_line.h"

namespace web {

namespace {

using extract::FileAccount;
using extract::ImageAccount;
using extract::RunAccount;
using extract::SectorUse;

// A JSON text written field by field; each value is given after its name.
class Json {
 public:
  // A reference into this object, good only while it lives; AccountJson returns a copy.
  const std::string& Text() const { return text_; }

  // The bracket is itself a value, so it takes its comma, or uses up the pending name, before
  // first_ is set for what goes inside.
  Json& Open(char bracket) {
    Separate();
    text_ += bracket;
    first_ = true;
    return *this;
  }
  // Clearing first_ matters after an empty list, where nothing inside has done so: without it
  // "files":[] would be followed by "tracks" with no comma. One flag serves at any depth, because
  // the enclosing list or object now holds at least this value. Matching the brackets is left to
  // the caller.
  Json& Close(char bracket) {
    text_ += bracket;
    first_ = false;
    return *this;
  }
  // The name is written without escapes, so it must be plain text with no quote or backslash. One
  // value has to follow it, and named_ keeps the comma away from that value.
  Json& Name(const char* name) {
    Separate();
    text_ += '"';
    text_ += name;
    text_ += "\":";
    named_ = true;
    return *this;
  }
  Json& Number(std::int64_t value) { return Raw(std::to_string(value)); }
  Json& Bool(bool value) { return Raw(value ? "true" : "false"); }
  Json& Null() { return Raw("null"); }
  // Bytes from 0x80 up pass through unchanged, which is why AppendMessage puts a message's name
  // through ValidUtf8 first.
  Json& String(const std::string& value) {
    std::string quoted = "\"";
    for (const char ch : value) {
      // Where char is signed, a byte such as 0xE3 is negative and would pass for a control
      // character below.
      const unsigned char byte = static_cast<unsigned char>(ch);
      if (ch == '"' || ch == '\\') {
        quoted += '\\';
        quoted += ch;
      } else if (byte < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", byte);
        quoted += escape;
      } else {
        quoted += ch;
      }
    }
    return Raw(quoted + '"');
  }
  // Bytes that are Shift_JIS or raw, up to a NUL: an array of their values.
  Json& Bytes(const char* bytes) {
    // The bytes must end in a NUL. One at the very start gives an empty array.
    Open('[');
    for (const char* at = bytes; *at != '\0'; ++at) {
      Number(static_cast<unsigned char>(*at));
    }
    return Close(']');
  }
  // Named numbers, as one object's fields.
  Json& Numbers(std::initializer_list<std::pair<const char*, std::int64_t>> fields) {
    // No bracket is opened here, so the fields land in whatever object the caller has open, beside
    // its others.
    for (const auto& [name, value] : fields) {
      Name(name).Number(value);
    }
    return *this;
  }

 private:
  // Numbers, truth values, null and strings all end here, so the comma is decided in one place.
  Json& Raw(const std::string& value) {
    Separate();
    text_ += value;
    return *this;
  }
  // A comma before every value of an array or object but its first; none after a name.
  void Separate() {
    // In {"a":1,"b":2} the name "a" finds first_ set and adds nothing, the 1 finds named_ and
    // clears it, and "b" finds neither and gets the comma.
    if (named_) {
      named_ = false;
    } else if (!first_) {
      text_ += ',';
    }
    first_ = false;
  }

  std::string text_;
  bool first_ = true;
  bool named_ = false;
};

// Lower-case hexadecimal digits, two a byte.
std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0x0F];
  }
  return hex;
}

// Gives nullptr for kNone, which must not reach Json::String, since a std::string cannot be made
// from a null pointer. AppendFile tests for kNone beforehand.
const char* StopName(extract::StopReason stop) {
  switch (stop) {
    case extract::StopReason::kMissing:
      return "missing";
    case extract::StopReason::kShort:
      return "short";
    case extract::StopReason::kReadFailed:
      return "readFailed";
    case extract::StopReason::kOutOfMemory:
      return "outOfMemory";
    case extract::StopReason::kNone:
      break;
  }
  return nullptr;
}

// The switch has no default, so a compiler that checks enumerations can point out a new value with
// no name here. The last case leaves the switch for the return below it.
const char* CameOutName(extract::CameOut came_out) {
  switch (came_out) {
    case extract::CameOut::kWhole:
      return "whole";
    case extract::CameOut::kFlagged:
      return "flagged";
    case extract::CameOut::kShort:
      return "short";
    case extract::CameOut::kEmpty:
      return "empty";
    case extract::CameOut::kNotWritten:
      break;
  }
  return "not_written";
}

const char* WriteName(extract::WriteOutcome write) {
  switch (write) {
    case extract::WriteOutcome::kWritten:
      return "written";
    case extract::WriteOutcome::kCannotWrite:
      return "cannotWrite";
    case extract::WriteOutcome::kNotAFile:
      return "notAFile";
    case extract::WriteOutcome::kTheD88File:
      return "theD88File";
    case extract::WriteOutcome::kOutOfMemory:
      return "outOfMemory";
    case extract::WriteOutcome::kNotWrittenAfterReadFailure:
      break;
  }
  return "notWrittenAfterReadFailure";
}

// Adds to an object the caller has already opened, so "reason" can stand before these fields in a
// stop and "found" after them in a label.
void AppendPlace(Json& json, const SectorUse& sector) {
  json.Numbers(
      {{"slot", sector.slot}, {"c", sector.c}, {"h", sector.h}, {"r", sector.r}, {"n", sector.n}});
}

// Where the file's run of sectors starts.
void AppendFirstSector(Json& json, const FileAccount& file) {
  // The extent has a slot but no cylinder or side; FirstSector supplies the sector's ID, and the
  // slot is taken from the extent itself.
  const extract::SectorId first = extract::FirstSector(file.extent);
  json.Numbers(
      {{"slot", file.extent.slot}, {"c", first.c}, {"h", first.h}, {"r", first.r}, {"n", first.n}});
}

// Shared by the sectors of a file and the records of a track, so both spell these fields alike.
// The word is worked out from the same status byte that is written as a number: 176 goes with
// "data_crc_error".
void AppendHealth(Json& json, const d88::SectorHealth& health) {
  json.Name("status").Number(health.status);
  json.Name("statusWord").String(d88::StatusWordOf(health.status));
  json.Name("deleted").Bool(health.Deleted());
  json.Name("differingCopy").Bool(health.differing_copy);
}

void AppendFile(Json& json, const FileAccount& file) {
  json.Open('{');
  json.Name("name").String(file.name);
  json.Name("first").Open('{');
  AppendFirstSector(json, file);
  json.Close('}');
  json.Numbers({{"length", file.length}, {"kept", file.kept}});
  json.Name("stop");
  if (file.stop == extract::StopReason::kNone) {
    json.Null();
  } else {
    json.Open('{').Name("reason").String(StopName(file.stop));
    // A cut that memory stopped before its first look-up stops where it would have looked.
    if (file.sectors.empty()) {
      AppendFirstSector(json, file);
    } else {
      AppendPlace(json, file.sectors.back());
    }
    json.Close('}');
  }
  json.Name("sectors").Open('[');
  for (const SectorUse& sector : file.sectors) {
    json.Open('{');
    AppendPlace(json, sector);
    json.Name("found").Bool(sector.found);
    AppendHealth(json, sector.health);
    json.Close('}');
  }
  json.Close(']');
  json.Name("write").String(WriteName(file.write));
  json.Name("leftBehind");
  if (file.left_behind) {
    json.String(file.left_behind_name);
  } else {
    json.Null();
  }
  json.Name("sha1");
  // Without a digest the field is still written, as null, so a reader finds the same names in each
  // file.
  if (file.sha1) {
    json.String(Hex(file.sha1->data(), file.sha1->size()));
  } else {
    json.Null();
  }
  // Not stored in the account: it is derived here from the file's other fields.
  json.Name("came_out").String(CameOutName(extract::HowItCameOut(file)));
  json.Close('}');
}

void AppendMessage(Json& json, const extract::MessageEntry& entry) {
  json.Open('{');
  json.Name("stream").String(entry.stream == extract::MessageStream::kOutput ? "stdout" : "stderr");
  json.Name("key").String(entry.key);
  json.Name("fields").Open('{');
  for (const extract::MessageField& field : entry.fields) {
    // The first field with no name ends the list; those after it are unused.
    if (field.name == nullptr) {
      break;
    }
    json.Name(field.name);
    switch (field.kind) {
      case extract::MessageField::Kind::kNumber:
        json.Number(field.number);
        break;
      case extract::MessageField::Kind::kName:
        // The field only marks where the name belongs. The bytes are held once, in the entry, and
        // may not be UTF-8.
        json.String(ValidUtf8(entry.name));
        break;
      case extract::MessageField::Kind::kWord:
        json.String(field.word);
        break;
    }
  }
  json.Close('}');
  json.Name("text").String(MessageText(entry));
  // Kept in a variable because the pointer and the size below must come from the same string,
  // which has to outlive the call to Hex.
  const std::string bytes = extract::PipeBytes(entry);
  json.Name("sjis").String(Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  json.Close('}');
}

void AppendImage(Json& json, const ImageAccount& image) {
  json.Open('{');
  json.Name("index").Number(image.index);
  // Written as numbers because the header's bytes need not be UTF-8, which a JSON string would
  // require.
  json.Name("name").Bytes(image.name.data());
  json.Name("media").Number(image.media_type);
  json.Name("kind");
  if (image.kind != nullptr) {
    json.String(image.kind->name);
  } else {
    json.Null();
  }
  json.Numbers({{"diskSize", image.disk_size}, {"held", image.held}});
  json.Name("label").Open('{');
  AppendPlace(json, image.label);
  json.Name("found").Bool(image.label.found);
  json.Close('}');
  json.Name("files").Open('[');
  for (const FileAccount& file : image.files) {
    AppendFile(json, file);
  }
  json.Close(']');
  json.Name("tracks").Open('[');
  for (const extract::TrackRecords& track : image.tracks) {
    // Opens an object and then a list inside it; the two calls to Close after the records undo
    // them in reverse order.
    json.Open('{').Name("slot").Number(track.slot).Name("records").Open('[');
    for (const extract::TrackRecord& record : track.records) {
      json.Open('{');
      json.Numbers({{"c", record.c}, {"h", record.h}, {"r", record.r}, {"n", record.n}});
      AppendHealth(json, record.health);
      json.Name("laterCopy").Bool(record.later_copy);
      json.Close('}');
    }
    json.Close(']').Close('}');
  }
  json.Close(']');
  json.Close('}');
}

}  // namespace

// The order of the calls is the order of the fields in the text, which the tests compare as a
// whole. A change in what a field means, or its removal, calls for a higher kLogVersion.
std::string AccountJson(const RunAccount& account) {
  Json json;
  json.Open('{');
  json.Name("log").String("d88cut");
  json.Name("log_version").Number(kLogVersion);
  json.Name("tool_version").String(extract::Version());
  json.Name("status").Number(extract::ExitStatus(account));
  json.Name("opened").Bool(account.opened);
  json.Name("notD88").Bool(account.not_a_d88_file);
  json.Name("readFailed").Bool(account.read_failed);
  json.Name("outOfMemory").Bool(account.out_of_memory);
  json.Name("kinds").Open('[');
  // Taken from the tool's table, so the disks it knows are listed even when the account has no
  // images.
  for (const extract::DiskKind& kind : extract::kDiskKinds) {
    json.Open('{').Name("name").String(kind.name).Name("recognised").Bytes(kind.recognised);
    json.Close('}');
  }
  json.Close(']');
  json.Name("images").Open('[');
  for (const ImageAccount& image : account.images) {
    AppendImage(json, image);
  }
  json.Close(']');
  json.Name("messages").Open('[');
  for (const extract::MessageEntry& entry : account.messages) {
    AppendMessage(json, entry);
  }
  json.Close(']');
  json.Name("messages_lost").Number(account.messages_lost);
  json.Close('}');
  return json.Text();
}

}  // namespace web
