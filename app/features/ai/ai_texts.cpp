/*
 * Puts services' names and failures into the user's language. aiFailureLabel knows a failure only
 * by its exact text: it tries the endpoint problems, then the fixed table, and otherwise returns
 * the message unchanged. The English column must therefore match what is thrown letter for letter.
 */
#include "features/ai/ai_texts.h"

#include <array>

namespace voma {
namespace {

// en does two jobs: it is compared with the thrown message and is also the English text shown.
struct FixedFailure {
  std::string_view en;
  const char* ru;
  const char* zh;
};

// The client's own messages, in the words it throws them.
const std::array<FixedFailure, 5> kFixedFailures{{
    {"The service stopped answering", "Сервис перестал отвечать", "服务没有继续回应"},
    {"The reply is too large", "Ответ сервиса слишком большой", "服务的回复太大"},
    {"The reply is not valid UTF-8", "Ответ сервиса не в кодировке UTF-8", "服务的回复不是有效的 UTF-8"},
    {"Invalid endpoint address", "Неверный адрес сервиса", "服务地址无效"},
    {"missing key", "Нет ключа API", "缺少 API Key"},
}};

}  // namespace

QString aiVendorLabel(const AppLocalizations& texts, AiVendor vendor) {
  // Without a default a compiler can warn about a service added with no case; gpt leaves through
  // the final return.
  switch (vendor) {
    case AiVendor::qwen:
      return texts.pick(QStringLiteral("Qwen"), QStringLiteral("Qwen"), QStringLiteral("通义"));
    case AiVendor::gemini:
      return QStringLiteral("Gemini");
    case AiVendor::gpt:
      break;
  }
  return QStringLiteral("GPT");
}

QString aiEndpointProblemLabel(const AppLocalizations& texts, AiEndpointProblem problem) {
  // Any problem other than malformed gets the https sentence.
  if (problem == AiEndpointProblem::malformed) {
    return texts.pick(QStringLiteral("The endpoint is not a web address"),
                      QStringLiteral("Адрес сервиса не похож на веб-адрес"), QStringLiteral("这个地址不是网址"));
  }
  return texts.pick(QStringLiteral("The endpoint must use https (http only for this computer)"),
                    QStringLiteral("Адрес должен начинаться с https (http — только для этого компьютера)"),
                    QStringLiteral("地址必须使用 https（http 仅限本机）"));
}

QString aiFailureLabel(const AppLocalizations& texts, const std::string& message) {
  // Listed by hand: a problem missing here would be shown in its original wording.
  for (AiEndpointProblem problem : {AiEndpointProblem::malformed, AiEndpointProblem::notHttps}) {
    if (message == aiEndpointProblemText(problem)) return aiEndpointProblemLabel(texts, problem);
  }
  for (const FixedFailure& fixed : kFixedFailures) {
    if (message == fixed.en) {
      return texts.pick(QString::fromUtf8(fixed.en.data(), static_cast<qsizetype>(fixed.en.size())),
                        QString::fromUtf8(fixed.ru), QString::fromUtf8(fixed.zh));
    }
  }
  return QString::fromStdString(message);
}

}  // namespace voma
