/*
 * Moves a payee between JSON and memory and builds the short texts that show it. The picture is
 * raw bytes in memory and base64 in JSON. The text helpers trim while building, so the stored
 * fields keep their blanks.
 */
#include "domain/records/reimburse_payee.h"

#include "domain/common/base64.h"
#include "domain/common/graphemes.h"
#include "domain/common/json_read.h"
#include "domain/common/white_space.h"

namespace voma {

ReimbursePayee ReimbursePayee::fromJson(const Json& obj) {
  ReimbursePayee payee;
  payee.id = readText(obj, "id");
  payee.institution = readText(obj, "institution");
  payee.name = readText(obj, "name");
  payee.account = readText(obj, "account");
  payee.note = readText(obj, "note");
  const Json* image = presentValue(obj, "image");
  // An empty string never reaches the decoder and leaves the image unset.
  if (image && image->is_string() && !image->get_ref<const std::string&>().empty()) {
    payee.image = base64Decode(image->get_ref<const std::string&>());
  }
  return payee;
}

Json ReimbursePayee::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["institution"] = institution;
  // An empty name or note is left out, while id, institution and account are written even when
  // empty.
  if (!name.empty()) obj["name"] = name;
  obj["account"] = account;
  if (!note.empty()) obj["note"] = note;
  if (image) obj["image"] = base64Encode(*image);
  return obj;
}

std::string ReimbursePayee::label() const {
  std::string text;
  for (const std::string* part : {&institution, &name, &account}) {
    const std::string_view trimmed = trimWhiteSpace(*part);
    if (trimmed.empty()) continue;
    if (!text.empty()) text += ' ';
    text.append(trimmed);
  }
  return text;
}

std::optional<std::string> ReimbursePayee::maskedName() const {
  // Splitting by grapheme keeps a combined character whole, where taking the last byte could cut a
  // UTF-8 sequence.
  const auto characters = graphemes(trimWhiteSpace(name));
  if (characters.empty()) return std::nullopt;
  return "**" + std::string(characters.back());
}

std::optional<std::string> ReimbursePayee::maskedTail() const {
  const auto characters = graphemes(trimWhiteSpace(account));
  if (characters.empty()) return std::nullopt;
  std::string tail = "****";
  // Ten characters start at index 6; with four or fewer the start is 0, which also keeps the
  // unsigned subtraction from wrapping.
  for (std::size_t i = characters.size() > 4 ? characters.size() - 4 : 0; i < characters.size(); ++i) {
    tail.append(characters[i]);
  }
  return tail;
}

}  // namespace voma
