/*
 * Converts approval routes and their steps to and from JSON and makes changed copies of routes. A
 * pipeline reads and writes its steps through DocStep and nests the corporate switch and steps in
 * a "corp" object. Routes are taken as stored; their order and completeness are settled by the
 * rules in doc_route.
 */
#include "domain/access/doc_pipeline.h"

#include "domain/common/json_read.h"

namespace voma {

std::string_view bookDocKindName(BookDocKind kind) { return kBookDocKindNames.at(static_cast<std::size_t>(kind)); }
std::string_view docStepTypeName(DocStepType type) { return kDocStepTypeNames.at(static_cast<std::size_t>(type)); }

DocStep DocStep::fromJson(const Json& obj) {
  DocStep step;
  step.id = readText(obj, "id");
  step.type = readEnum(obj, "type", kDocStepTypeNames, DocStepType::approve);
  // A missing list leaves the step without members, while a value that is not a list is an error.
  if (const Json* members = presentValue(obj, "memberIds")) {
    if (!members->is_array()) throw RecordTypeError("memberIds must be a list");
    for (const Json& member : *members) step.memberIds.push_back(textForm(member));
  }
  return step;
}

Json DocStep::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["type"] = docStepTypeName(type);
  obj["memberIds"] = memberIds;
  return obj;
}

DocPipeline DocPipeline::fromJson(const Json& obj) {
  DocPipeline pipeline;
  pipeline.bookId = readText(obj, "bookId");
  pipeline.kind = readEnum(obj, "kind", kBookDocKindNames, BookDocKind::reimburse);
  pipeline.steps = readObjectList<DocStep>(obj, "steps", DocStep::fromJson);
  const Json* corp = presentValue(obj, "corp");
  if (corp && corp->is_object()) {
    const Json* on = presentValue(*corp, "on");
    // Only a real boolean true switches the route on; the text "true" leaves it off.
    pipeline.corpOn = on && on->is_boolean() && on->get<bool>();
    const Json* corpSteps = presentValue(*corp, "steps");
    // Anything but a list leaves corpSteps absent, which differs from a stored list that is empty.
    if (corpSteps && corpSteps->is_array()) {
      pipeline.corpSteps = readObjectList<DocStep>(*corp, "steps", DocStep::fromJson);
    }
  }
  pipeline.at = syncAtFromJson(presentValue(obj, "at"));
  return pipeline;
}

Json DocPipeline::toJson() const {
  Json obj = Json::object();
  obj["bookId"] = bookId;
  obj["kind"] = bookDocKindName(kind);
  obj["steps"] = recordsToJson(steps);
  // The object is written even when the route is off but has steps, so switching it off does not
  // lose them.
  if (corpOn || corpSteps) {
    Json corp = Json::object();
    corp["on"] = corpOn;
    if (corpSteps) corp["steps"] = recordsToJson(*corpSteps);
    obj["corp"] = std::move(corp);
  }
  if (at > 0) obj["at"] = at;
  return obj;
}

DocPipeline DocPipeline::copyWith(const DocPipelineChanges& c) const {
  DocPipeline copy = *this;
  if (c.steps) copy.steps = *c.steps;
  if (c.corpOn) copy.corpOn = *c.corpOn;
  if (c.corpSteps) copy.corpSteps = c.corpSteps;
  if (c.changedAt) copy.at = *c.changedAt;
  return copy;
}

}  // namespace voma
