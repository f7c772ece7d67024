#include "domain/records/tx_text_reader.h"

#include <simdjson.h>

#include <cstdint>

#include "domain/common/json.h"
#include "domain/records/parsed_field_lists.h"
#include "domain/records/tx_fields.h"

namespace voma {
namespace {

static_assert(kJsonTextPadding >= simdjson::SIMDJSON_PADDING);

JsonKind kindOf(simdjson::dom::element element) {
  using simdjson::dom::element_type;
  switch (element.type()) {
    case element_type::NULL_VALUE: return JsonKind::null;
    case element_type::BOOL: return JsonKind::boolean;
    case element_type::INT64: return JsonKind::integer;
    case element_type::UINT64:
      return element.get_uint64().value_unsafe() > static_cast<std::uint64_t>(INT64_MAX) ? JsonKind::bigUnsigned
                                                                                        : JsonKind::integer;
    case element_type::DOUBLE: return JsonKind::real;
    case element_type::STRING: return JsonKind::text;
    case element_type::ARRAY: return JsonKind::list;
    case element_type::OBJECT: return JsonKind::object;
  }
  return JsonKind::other;
}

// A parsed simdjson value seen through the view the field rules read. Its kind is
// taken once: the rules ask it two or three times of every field.
class SimdView {
 public:
  SimdView(simdjson::dom::element element, ParsedFieldLists& lists)
      : element_(element), kind_(kindOf(element)), lists_(&lists) {}

  JsonKind kind() const { return kind_; }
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
  // The last value under key, as a parsed tree keeps it when a key repeats; the
  // object's fields are listed at its first look-up.
  std::optional<SimdView> find(std::string_view key) const {
    if (list_ == kUnlisted) list_ = lists_->add(element_);
    const simdjson::dom::element* value = lists_->find(list_, key);
    if (value == nullptr) return std::nullopt;
    return SimdView(*value, *lists_);
  }
  template <class Fn>
  void forEach(Fn fn) const {
    simdjson::dom::array list;
    if (element_.get(list) != simdjson::SUCCESS) return;
    for (const simdjson::dom::element child : list) fn(SimdView(child, *lists_));
  }

 private:
  static constexpr std::uint32_t kUnlisted = UINT32_MAX;

  simdjson::dom::element element_;
  JsonKind kind_;
  ParsedFieldLists* lists_;
  mutable std::uint32_t list_ = kUnlisted;  // the number of the object's list of fields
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
  ParsedFieldLists fieldLists;
};

TxTextReader::TxTextReader() : parser_(std::make_unique<Parser>()) {}
TxTextReader::~TxTextReader() = default;

std::optional<Tx> TxTextReader::read(std::string_view paddedText) {
  simdjson::dom::element root;
  if (parser_->parser.parse(paddedText.data(), paddedText.size(), false).get(root) != simdjson::SUCCESS) {
    return readThroughTree(paddedText);
  }
  if (root.type() != simdjson::dom::element_type::OBJECT) return std::nullopt;
  parser_->fieldLists.clear();
  return txOf(SimdView(root, parser_->fieldLists));
}

}  // namespace voma
