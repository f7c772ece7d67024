#pragma once
// Words of AI-assisted entry that C++ models show: the services' names and the
// client's own fixed failures in the user's language. A service's own error
// line ("HTTP 401 …") is shown as it came.
#include <QString>

#include "domain/ai/ai_settings.h"
#include "l10n/app_localizations.h"

namespace voma {

// "通义" in Chinese, else "Qwen"; "Gemini"; "GPT".
QString aiVendorLabel(const AppLocalizations& texts, AiVendor vendor);
QString aiEndpointProblemLabel(const AppLocalizations& texts, AiEndpointProblem problem);
// A failure's message in the user's language where the program wrote it itself.
QString aiFailureLabel(const AppLocalizations& texts, const std::string& message);

}  // namespace voma
