/*
 * Reads and writes a preset's parameters as a text file of "name value" lines, through CCPFileIO's
 * token and line reads. Writing puts three header lines, one "@ATTR name=value" line per
 * attribute, then the lines putSoundLines builds from the parameter table. sameSoundInFile builds
 * those same lines for two records and compares them. Reading runs a Reader that first passes
 * header lines, comments and attributes, then takes one parameter name at a time, reads the values
 * its kind asks for and stores finite ones into the record through the table.
 */
#include "presets/TextPresetFile.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/model/ValueRanges.h"
#include "presets/CCPFileIO.h"
#include "presets/PresetRecord.h"
#include "presets/PresetValueCodec.h"
#include "presets/TextReading.h"

namespace lumo::presets {
namespace {

using lumo::plugin::ParameterTable;
using lumo::plugin::ProgramRecord;

constexpr const char* kFreqEcoutName = "PARAM_FREQ_ECOUT";
constexpr const char* kAttributeMark = "@ATTR";
constexpr int kFirstInternalIndex = 100;
constexpr int kLastInternalIndex = 234;
constexpr int kCurvePoints = lumo::plugin::MotionCurve::kPointCount;

class LineWriter {
 public:
  explicit LineWriter(CCPFileIO& file) : file_(file) {}
  void put(const std::string& line) {
    // After the first failing write, every later line is dropped, so result() holds that write's
    // code, or 0 when every write succeeded.
    if (result_ != 0) return;
    result_ = file_.write(line.data(), 1, static_cast<int32_t>(line.size()));
  }
  int32_t result() const { return result_; }

 private:
  CCPFileIO& file_;
  int32_t result_ = 0;
};

// Non-finite values give 0. From 2147483520, the largest float below 2^31, upward the result is
// INT_MAX, and at or below -2^31 it is INT_MIN, so the cast never overflows; for example, 3e9
// gives 2147483647 and 12.9 gives 12.
int cutToInt(float value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 2147483520.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(value);
}

class Reader {
 public:
  Reader(CCPFileIO& file, const ParameterTable& table, ProgramRecord& record, int32_t& freqEcout,
         PresetRecord* attributes)
      : file_(file), table_(table), record_(record), freqEcout_(freqEcout), attributes_(attributes) {}

  void run() {
    bool header = true;
    // header stays true until passHeader returns Parameter. After AttributeAsName, the attribute
    // text goes to readParameter as a name, and the following token is checked as header again.
    for (;;) {
      if (!nextToken()) return;
      if (header) {
        const HeaderStep step = passHeader();
        if (step == HeaderStep::End) return;
        // An attribute that addAttributeText refused (-1) is still handed to readParameter, and
        // reading stops after it.
        if (step == HeaderStep::ParameterThenEnd) {
          readParameter();
          return;
        }
        if (step == HeaderStep::Parameter) header = false;
      }
      if (!readParameter()) return;
    }
  }

 private:
  enum class HeaderStep { End, Parameter, ParameterThenEnd, AttributeAsName };

  bool nextToken() {
    for (;;) {
      if (file_.readToken(token_) != fileio::kOk) return false;
      // Empty tokens are passed over until a non-empty one or the end of the file.
      if (token_[0] != '\0') return true;
      if (file_.isEndOfFile()) return false;
    }
  }

  // Header lines, comments and attributes before the first parameter name.
  // On return the token holds the first parameter name (readParameter's).
  HeaderStep passHeader() {
    for (;;) {
      // The three header lines written by writePresetText start with "Nom", so they are skipped
      // whole, as are '#' comment lines.
      if (std::strcmp(token_, "Nom") == 0 || token_[0] == '#') {
        file_.skipLine(static_cast<int32_t>(sizeof skipped_), skipped_);
        if (!nextToken()) return HeaderStep::End;
        continue;
      }
      if (std::strcmp(token_, kAttributeMark) == 0) {
        if (!nextToken()) return HeaderStep::End;
        if (attributes_ == nullptr) return HeaderStep::AttributeAsName;
        if (attributes_->addAttributeText(token_) == -1) return HeaderStep::ParameterThenEnd;
        if (!nextToken()) return HeaderStep::End;
        continue;
      }
      return HeaderStep::Parameter;
    }
  }

  bool readFloat(float& value) { return file_.readFloat(&value) == fileio::kOk; }

  // One parameter name and its values; false when a value could not be read.
  bool readParameter() {
    // PARAM_FREQ_ECOUT is checked before the table lookup and goes to freqEcout_, cut to an int. A
    // non-finite value leaves it unchanged, but reading goes on.
    if (std::strcmp(token_, kFreqEcoutName) == 0) {
      float value = 0.0f;
      if (!readFloat(value)) return false;
      if (std::isfinite(value)) freqEcout_ = cutToInt(value);
      return true;
    }
    int index = -1;
    const int kind = table_.findByName(token_, index);
    if (kind == lumo::plugin::kNamePlain) {
      float value = 0.0f;
      if (!readFloat(value)) return false;
      store(value);
      return true;
    }
    if (kind == lumo::plugin::kNameEncoded) return readEncoded();
    // Kinds -2 to -5 name motion curves 0 to 3, so kind -3 gives curve 1. A name of any other kind
    // reads nothing, so its value is met by the next nextToken as a name of its own.
    if (kind <= -2 && kind >= -5) return readCurve(-kind - 2);
    return true;
  }

  void store(float value) {
    if (std::isfinite(value)) table_.setValueByName(token_, value, record_);
  }

  bool readEncoded() {
    char name[fileio::kTextBufferSize];
    std::strcpy(name, token_);
    FileNameBuffer first{};
    if (file_.readToken(first) != fileio::kOk) return false;
    float value = 0.0f;
    bool goOn = true;
    // A token with a point is one decimal value. Otherwise it is the first of the four integer
    // words that putSoundLines writes on four lines, each after the repeated name, so each further
    // word is read by taking the name token and then the integer of the rest of the line.
    if (std::strchr(first, '.') != nullptr) {
      value = text::decimalValue(first);
    } else {
      int32_t words[4] = {0, 0, 0, 0};
      text::scanInteger(first, words[0]);
      int32_t code = 0;
      for (int k = 1; k < 4; ++k) {
        FileNameBuffer repeated{};
        code = file_.readToken(repeated);
        code = file_.readIntLine(&words[k]);
      }
      goOn = code == fileio::kOk;
      value = PresetValueCodec::instance().decode(words[0], words[1], words[2], words[3]);
    }
    if (std::isfinite(value)) table_.setValueByName(name, value, record_);
    return goOn;
  }

  bool readCurve(int curve) {
    float countValue = 0.0f;
    if (!readFloat(countValue)) return false;
    // A count above kCurvePoints is cut to it, and a zero or negative count reads no point. Points
    // past the count keep the record's values, and a non-finite point leaves its slot unchanged.
    int count = cutToInt(countValue);
    if (count > kCurvePoints) count = kCurvePoints;
    float* points = record_.curves[curve].points;
    for (int k = 0; k < count; ++k) {
      float value = 0.0f;
      if (!readFloat(value)) return false;
      if (std::isfinite(value)) points[k] = lumo::plugin::holdCurvePoint(value);
    }
    return true;
  }

  CCPFileIO& file_;
  const ParameterTable& table_;
  ProgramRecord& record_;
  int32_t& freqEcout_;
  PresetRecord* attributes_;
  FileNameBuffer token_{};
  FileNameBuffer skipped_{};
};

}  // namespace

std::string scientificText(double value) {
  char text[64];
  // A double in this form needs far fewer than 64 bytes, so result.ptr marks the end of the
  // written text.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6);
  return std::string(text, result.ptr);
}

namespace {

// Hands every line of a preset file's sound (the parameters, without the
// header lines and attributes) to `put`, in file order.
template <class Put>
void putSoundLines(const ParameterTable& table, const ProgramRecord& record, int32_t freqEcoutValue, Put&& put) {
  // The 48 host parameters come first; an index for which the table gives an empty name writes no
  // line.
  for (int i = 0; i < 48; ++i) {
    const char* idName = "";
    float value = 0.0f;
    table.describeForPresetFile(i, true, record, freqEcoutValue, idName, value);
    if (idName[0] != '\0') put(std::string(idName) + " " + scientificText(value) + "\n");
  }

  for (int i = kFirstInternalIndex; i <= kLastInternalIndex; ++i) {
    const char* idName = "";
    float value = 0.0f;
    const int kind = table.describeForPresetFile(i, true, record, freqEcoutValue, idName, value);
    if (kind == lumo::plugin::kPresetLineCurve) {
      // For a curve line, the table's value is the 1-based curve number, so 1 selects curves[0]
      // and numbers outside 1 to kMotionCurveCount write nothing. The name line carries the point
      // count, and each point follows on its own line.
      const int curve = static_cast<int>(value) - 1;
      if (curve < 0 || curve >= lumo::plugin::kMotionCurveCount) continue;
      put(std::string(idName) + " " + scientificText(kCurvePoints) + " \n");
      for (int k = 0; k < kCurvePoints; ++k) put(scientificText(record.curves[curve].points[k]) + "\n");
    } else if (idName[0] == '\0') {
      continue;
    } else if (kind == lumo::plugin::kPresetLineEncoded) {
      const PresetValueCodec::Words words = PresetValueCodec::instance().encode(value);
      // One line per encoded word, each repeating the name, as readEncoded reads them back.
      for (int32_t word : words) put(std::string(idName) + " " + std::to_string(word) + "\n");
    } else {
      put(std::string(idName) + " " + scientificText(value) + "\n");
    }
  }
}

}  // namespace

int32_t writePresetText(CCPFileIO& file, const ParameterTable& table, const ProgramRecord& record,
                        int32_t freqEcoutValue, const PresetTextHeader& header, const PresetRecord* attributes) {
  LineWriter out(file);
  out.put("Nom du fichier      : " + header.bankName + "\n");
  out.put("Nom de la banque    : " + header.subBankName + "\n");
  out.put("Nom de l'instrument : " + header.presetName + "\n");
  if (attributes != nullptr) {
    for (int32_t a = 0; a < attributes->attributeCount(); ++a) {
      const PresetAttribute* attribute = attributes->attributeAt(a);
      const char* name = attribute->name() != nullptr ? attribute->name() : "";
      const char* value = attribute->value() != nullptr ? attribute->value() : "";
      out.put(std::string(kAttributeMark) + " " + name + "=" + value + "\n");
    }
  }
  putSoundLines(table, record, freqEcoutValue, [&](const std::string& line) { out.put(line); });
  return out.result();
}

bool sameSoundInFile(const ParameterTable& table, const ProgramRecord& first, int32_t firstFreqEcout,
                     const ProgramRecord& second, int32_t secondFreqEcout) {
  std::vector<std::string> lines;
  putSoundLines(table, first, firstFreqEcout, [&](const std::string& line) { lines.push_back(line); });
  std::size_t at = 0;
  bool same = true;
  putSoundLines(table, second, secondFreqEcout, [&](const std::string& line) {
    // The second record's lines must match the first's one by one. A longer second run fails the
    // at < size test, and a shorter one fails the final at == lines.size().
    same = same && at < lines.size() && lines[at] == line;
    ++at;
  });
  return same && at == lines.size();
}

void readPresetText(CCPFileIO& file, const ParameterTable& table, ProgramRecord& record, int32_t& freqEcoutValue,
                    PresetRecord* attributes) {
  Reader(file, table, record, freqEcoutValue, attributes).run();
}

}  // namespace lumo::presets
