#include "common/record_format.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/number_format.h"

namespace tevol {
namespace {

[[noreturn]] void BadStatement() { std::abort(); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Walks a format string; blanks outside literals are passed over.
class FormatCursor {
 public:
  explicit FormatCursor(std::string_view format) : f_(format) {}

  char Peek() {
    while (pos_ < f_.size() && f_[pos_] == ' ') ++pos_;
    return pos_ < f_.size() ? f_[pos_] : ')';
  }
  char Take() {
    char c = Peek();
    if (pos_ < f_.size()) ++pos_;
    return c;
  }
  bool TakeNumber(int* n) {
    if (!IsDigit(Peek())) return false;
    int v = 0;
    while (IsDigit(Peek())) v = v * 10 + (Take() - '0');
    *n = v;
    return true;
  }
  // The bytes of a literal up to its closing apostrophe ('' stands for one).
  void TakeLiteral(std::string* out) {
    while (pos_ < f_.size()) {
      char c = f_[pos_++];
      if (c == '\'') {
        if (pos_ < f_.size() && f_[pos_] == '\'') {
          ++pos_;
        } else {
          return;
        }
      }
      out->push_back(c);
    }
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  std::string_view f_;
  std::size_t pos_ = 0;
};

// One step of a parsed format. A step writes its literal bytes (the literals
// met since the previous descriptor, with the blanks of the skips before
// them), then, when it has a descriptor, takes `count` values under it (the
// repeat count, at least 1). The blanks of the skips just before a descriptor
// are its lead, written with its first value only: skipped positions are
// written only when text follows, and skips that nothing follows are dropped.
struct Step {
  enum class Field : std::uint8_t {
    kNone,       // literal bytes only (the end of the format)
    kMalformed,  // the format cannot be read on from here: aborts when reached
    kText,       // A: a text value as it is
    kTextWidth,  // Aw: a text value cut or right-justified to w
    kInteger,    // Iw
    kFixed,      // Fw.d
    kExponent,   // Ew.d
    kInvalid,    // another letter, or I, F or E without a width: aborts when a value meets it
  };
  bool prompt = false;  // a closing backslash comes before the descriptor
  Field field = Field::kNone;
  FormatArg::Kind takes = FormatArg::Kind::kText;  // the kind of value the descriptor takes
  int lead = 0;
  int count = 0;
  int w = 0;
  int d = 0;
  std::size_t offset = 0;  // the literal bytes in the pool
  std::size_t length = 0;
};

// A format turned into steps once, so that each record only follows them.
// The steps are what the text says up to its closing parenthesis (or its
// end), or up to the first place it cannot be read on; nothing is checked
// against values here, so a format aborts at the same point, and only there,
// as when it was read anew for each record.
struct ParsedFormat {
  std::string text;  // the format itself: the cache's key
  std::vector<Step> steps;
  std::string pool;        // the literal bytes of the steps, one after another
  std::size_t fixed = 0;   // the pool's bytes and the descriptors' lead blanks
  std::size_t widest = 0;  // the widest field
  bool free_text = false;  // has an A without a width

  // No record of this format is longer: the fixed bytes, and for each value
  // the widest field or, for text under A, its length.
  std::size_t MaxLength(std::span<const FormatArg> args) const {
    std::size_t n = fixed + widest * args.size();
    if (free_text) {
      for (const FormatArg& arg : args) {
        if (arg.kind() == FormatArg::Kind::kText) n += arg.text().size();
      }
    }
    return n;
  }
};

void Parse(std::string_view format, ParsedFormat* parsed) {
  parsed->text.assign(format);
  std::string& pool = parsed->pool;
  Step step;        // the step being read
  int skipped = 0;  // positions passed over by nX since the last text
  auto end_step = [&](Step::Field field) {
    step.field = field;
    step.length = pool.size() - step.offset;
    parsed->steps.push_back(step);
    step = Step();
    step.offset = pool.size();
  };
  FormatCursor cur(format);
  if (cur.Take() != '(') return end_step(Step::Field::kMalformed);
  for (;;) {
    char c = cur.Peek();
    if (c == ',') {
      cur.Take();
      continue;
    }
    if (c == ')') break;
    if (c == '\'') {
      cur.Take();
      pool.append(static_cast<std::size_t>(skipped), ' ');
      skipped = 0;
      cur.TakeLiteral(&pool);
      continue;
    }
    if (c == '\\') {
      cur.Take();
      step.prompt = true;
      continue;
    }
    int repeat = 1;
    bool has_repeat = cur.TakeNumber(&repeat);
    char letter = Upper(cur.Take());
    if (letter == 'X') {
      if (!has_repeat) return end_step(Step::Field::kMalformed);
      skipped += repeat;
      continue;
    }
    bool has_width = cur.TakeNumber(&step.w);
    if ((letter == 'F' || letter == 'E') && cur.Peek() == '.') {
      cur.Take();
      if (!cur.TakeNumber(&step.d)) return end_step(Step::Field::kMalformed);
    }
    if (repeat == 0) {  // takes no value, and so never writes or aborts
      step.w = step.d = 0;
      continue;
    }
    Step::Field field = Step::Field::kInvalid;
    switch (letter) {
      case 'A':
        field = has_width ? Step::Field::kTextWidth : Step::Field::kText;
        if (!has_width) parsed->free_text = true;
        break;
      case 'I':
        if (has_width) field = Step::Field::kInteger;
        step.takes = FormatArg::Kind::kInteger;
        break;
      case 'F':
        if (has_width) field = Step::Field::kFixed;
        step.takes = FormatArg::Kind::kReal;
        break;
      case 'E':
        if (has_width) field = Step::Field::kExponent;
        step.takes = FormatArg::Kind::kReal;
        break;
      default:
        break;
    }
    step.count = repeat;
    step.lead = skipped;
    skipped = 0;
    parsed->fixed += static_cast<std::size_t>(step.lead);
    if (static_cast<std::size_t>(step.w) > parsed->widest) {
      parsed->widest = static_cast<std::size_t>(step.w);
    }
    end_step(field);
  }
  if (pool.size() > step.offset || step.prompt) end_step(Step::Field::kNone);
  parsed->fixed += pool.size();
}

// The formats this thread has met, parsed, found by their text (not their
// address: a caller's buffer may hold another format next time). The
// calculators use a dozen fixed formats; past kMaxKept distinct ones, a format
// is parsed for its one record.
class FormatCache {
 public:
  const ParsedFormat& Find(std::string_view format) {
    for (const std::unique_ptr<ParsedFormat>& p : kept_) {
      if (p->text == format) return *p;
    }
    auto parsed = std::make_unique<ParsedFormat>();
    Parse(format, parsed.get());
    if (kept_.size() == kMaxKept) {
      passing_ = std::move(parsed);
      return *passing_;
    }
    kept_.push_back(std::move(parsed));
    return *kept_.back();
  }

 private:
  static constexpr std::size_t kMaxKept = 64;
  std::vector<std::unique_ptr<ParsedFormat>> kept_;
  std::unique_ptr<ParsedFormat> passing_;  // the last format past kMaxKept
};

// What BuildRecord keeps between records, one for each thread: the parsed
// formats, and the buffer records are laid out in.
struct WriterState {
  FormatCache formats;
  std::string buffer;
};

}  // namespace

Record BuildRecord(std::string_view format, std::span<const FormatArg> args) {
  thread_local WriterState state;
  const ParsedFormat& parsed = state.formats.Find(format);
  // The record is laid out in place in a buffer with room for the longest
  // record of its format, and gets what was written.
  std::size_t room = parsed.MaxLength(args);
  if (state.buffer.size() < room) state.buffer.resize(room);
  char* const start = state.buffer.data();
  char* p = start;
  bool prompt = false;
  std::size_t next = 0;
  for (const Step& s : parsed.steps) {
    if (s.prompt) prompt = true;
    if (s.length != 0) {
      std::memcpy(p, parsed.pool.data() + s.offset, s.length);
      p += s.length;
    }
    if (s.field == Step::Field::kNone) continue;
    if (s.field == Step::Field::kMalformed) BadStatement();
    for (int r = 0; r < s.count; ++r) {
      if (next == args.size()) return Record{std::string(start, p), prompt};  // the values are used up
      if (r == 0 && s.lead != 0) {
        std::memset(p, ' ', static_cast<std::size_t>(s.lead));
        p += s.lead;
      }
      const FormatArg& arg = args[next++];
      if (arg.kind() != s.takes) BadStatement();
      switch (s.field) {
        case Step::Field::kText: {
          std::string_view t = arg.text();
          std::memcpy(p, t.data(), t.size());
          p += t.size();
          break;
        }
        case Step::Field::kTextWidth: {
          std::string_view t = arg.text();
          std::size_t w = static_cast<std::size_t>(s.w);
          if (t.size() >= w) {
            t = t.substr(0, w);
          } else {
            std::memset(p, ' ', w - t.size());
          }
          std::memcpy(p + (w - t.size()), t.data(), t.size());
          p += w;
          break;
        }
        case Step::Field::kInteger:
          p = WriteInteger(arg.integer(), s.w, p);
          break;
        case Step::Field::kFixed:
          p = WriteFixed(arg.real(), s.w, s.d, p);
          break;
        case Step::Field::kExponent:
          p = WriteExponent(arg.real(), s.w, s.d, p);
          break;
        default:
          BadStatement();
      }
    }
  }
  return Record{std::string(start, p), prompt};
}

}  // namespace tevol
