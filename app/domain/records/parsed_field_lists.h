#pragma once
// Finds the fields of parsed JSON objects by key. A record is read field by field, a
// few dozen look-ups of short keys, mostly in the order its writer wrote them. So each
// object's fields are listed once, at its first look-up, with a mask of one bit per key
// (picked by a hash of the key). When no two keys share a bit, the keys are distinct:
// a key whose bit is not set is absent, and a look-up starts after the field found
// last. Otherwise the list is searched from its end, which keeps the last value when a
// key repeats, as a parsed tree does. The lists of one text lie side by side in one
// buffer, kept from text to text, and a view names its object's list by number.
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace voma {

class ParsedFieldLists {
 public:
  // Drops every list; the buffers keep their room for the next text.
  void clear() {
    lists_.clear();
    fields_.clear();
  }

  // Lists the fields of value (none when value is not an object); returns the list's number.
  std::uint32_t add(simdjson::dom::element value) {
    List list{.begin = fields_.size()};
    simdjson::dom::object object;
    if (value.get(object) == simdjson::SUCCESS) {
      for (const simdjson::dom::key_value_pair field : object) {
        const std::uint64_t bit = bitOf(field.key);
        if ((list.keyBits & bit) != 0) list.distinctKeys = false;
        list.keyBits |= bit;
        fields_.push_back({field.key, field.value});
      }
    }
    list.size = fields_.size() - list.begin;
    lists_.push_back(list);
    return static_cast<std::uint32_t>(lists_.size() - 1);
  }

  // The last value under key in the list of that number, or nullptr.
  const simdjson::dom::element* find(std::uint32_t number, std::string_view key) {
    List& list = lists_[number];
    if (!list.distinctKeys) return findFromEnd(list, key);
    if ((list.keyBits & bitOf(key)) == 0) return nullptr;
    for (std::size_t i = list.next; i < list.size; ++i) {
      if (fields_[list.begin + i].key == key) return found(list, i);
    }
    for (std::size_t i = 0; i < list.next; ++i) {
      if (fields_[list.begin + i].key == key) return found(list, i);
    }
    return nullptr;
  }

 private:
  struct List {
    std::size_t begin = 0;
    std::size_t size = 0;
    std::uint64_t keyBits = 0;
    bool distinctKeys = true;
    std::size_t next = 0;  // where a look-up starts when the keys are distinct
  };

  struct Field {
    std::string_view key;
    simdjson::dom::element value;
  };

  // The bit of a key: its length and first, middle and last bytes, multiplied so
  // that the top six bits depend on all of them. The multiplier gives every key of a
  // transaction, of a file reference and of a change record a bit of its own.
  static std::uint64_t bitOf(std::string_view key) {
    const std::size_t length = key.size();
    if (length == 0) return 1;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(key[i])); };
    const std::uint64_t word = (length & 0xFF) | byte(0) << 8 | byte(length / 2) << 16 | byte(length - 1) << 24;
    return std::uint64_t{1} << ((word * 0x72158370D269A9A5u) >> 58);
  }

  const simdjson::dom::element* found(List& list, std::size_t i) {
    list.next = i + 1 == list.size ? 0 : i + 1;
    return &fields_[list.begin + i].value;
  }

  const simdjson::dom::element* findFromEnd(const List& list, std::string_view key) const {
    for (std::size_t i = list.begin + list.size; i > list.begin; --i) {
      if (fields_[i - 1].key == key) return &fields_[i - 1].value;
    }
    return nullptr;
  }

  std::vector<List> lists_;
  std::vector<Field> fields_;
};

}  // namespace voma
