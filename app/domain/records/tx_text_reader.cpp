#include "domain/records/tx_text_reader.h"

#include <simdjson.h>

#include <vector>

#include "domain/common/json.h"
#include "domain/records/tx_fields.h"

namespace voma {
namespace {

static_assert(kJsonTextPadding >= simdjson::SIMDJSON_PADDING);

// A parsed simdjson value seen through the view the field rules read.
class SimdView {
 public:
  explicit SimdView(simdjson::dom::element element) : element_(element) {}

  JsonKind kind() const {
    using simdjson::dom::element_type;
    switch (element_.type()) {
      case element_type::NULL_VALUE: return JsonKind::null;
      case element_type::BOOL: return JsonKind::boolean;
      case element_type::INT64: return JsonKind::integer;
      case element_type::UINT64:
        return element_.get_uint64().value_unsafe() > static_cast<std::uint64_t>(INT64_MAX) ? JsonKind::bigUnsigned
                                                                                           : JsonKind::integer;
      case element_type::DOUBLE: return JsonKind::real;
      case element_type::STRING: return JsonKind::text;
      case element_type::ARRAY: return JsonKind::list;
      case element_type::OBJECT: return JsonKind::object;
    }
    return JsonKind::other;
  }
  std::int64_t integer() const {
    if (element_.is_uint64() && !element_.is_int64()) {
      return static_cast<std::int64_t>(element_.get_uint64().value_unsafe());
    }
    return element_.get_int64().value_unsafe();
  }
  std::uint64_t bigUnsigned() const { return element_.get_uint64().value_unsafe(); }
  double real() const {
    using simdjson::dom::element_type;
    switch (element_.type()) {
      case element_type::INT64: return static_cast<double>(element_.get_int64().value_unsafe());
      case element_type::UINT64: return static_cast<double>(element_.get_uint64().value_unsafe());
      default: return element_.get_double().value_unsafe();
    }
  }
  bool boolean() const { return element_.get_bool().value_unsafe(); }
  std::string_view text() const { return element_.get_string().value_unsafe(); }
  // The last value under key, as a parsed tree keeps it when a key repeats. The
  // object's fields are gathered once, at the first look-up, and searched from the
  // end: a record has a few dozen short keys, which a plain walk compares faster
  // than sorting them would.
  std::optional<SimdView> find(std::string_view key) const {
    if (!indexed_) indexFields();
    for (auto field = fields_.rbegin(); field != fields_.rend(); ++field) {
      if (field->key == key) return SimdView(field->value);
    }
    return std::nullopt;
  }
  template <class Fn>
  void forEach(Fn fn) const {
    simdjson::dom::array list;
    if (element_.get(list) != simdjson::SUCCESS) return;
    for (const simdjson::dom::element child : list) fn(SimdView(child));
  }

 private:
  struct Field {
    std::string_view key;
    simdjson::dom::element value;
  };

  void indexFields() const {
    indexed_ = true;
    simdjson::dom::object object;
    if (element_.get(object) != simdjson::SUCCESS) return;
    fields_.reserve(object.size());
    for (const simdjson::dom::key_value_pair field : object) fields_.push_back({field.key, field.value});
  }

  simdjson::dom::element element_;
  mutable std::vector<Field> fields_;
  mutable bool indexed_ = false;
};

// The tree parser decides texts the fast parser refuses (integers beyond 64 bits,
// very deep nesting): it accepts a few that the fast one does not.
std::optional<Tx> readThroughTree(std::string_view text) {
  const Json value = Json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return Tx::fromJson(value);
}

}  // namespace

struct TxTextReader::Parser {
  simdjson::dom::parser parser;
};

TxTextReader::TxTextReader() : parser_(std::make_unique<Parser>()) {}
TxTextReader::~TxTextReader() = default;

std::optional<Tx> TxTextReader::read(std::string_view paddedText) {
  simdjson::dom::element root;
  if (parser_->parser.parse(paddedText.data(), paddedText.size(), false).get(root) != simdjson::SUCCESS) {
    return readThroughTree(paddedText);
  }
  if (root.type() != simdjson::dom::element_type::OBJECT) return std::nullopt;
  return txOf(SimdView(root));
}

}  // namespace voma
