#pragma once
// The rules and words of the ledger data page and its moves: when no further
// owner device may be added, how an owner device is named, what a delete's answer
// leads to, the messages for the transfers' code words, and the rows of the
// affected-records list.
#include <QString>
#include <QVariantList>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "domain/records/attachment_refs.h"
#include "domain/records/owner_device.h"

namespace voma {

struct AppLocalizations;

// This device's member holds five devices, or the book four owner devices
// (those still waiting to join included): this device and its others make five.
bool ownerDeviceLimitReached(std::size_t memberDevices, std::size_t ownerDevices);

QString ownerDeviceTitle(const AppLocalizations& texts, const OwnerDevice& device);
QString ownerDeviceSubtitle(const AppLocalizations& texts, const OwnerDevice& device);

// After a delete or a leave: done; a message and nothing more; or the choice to
// go on on this device only (the cloud was out of reach or refused).
enum class CloudStep { done, message, offline };
CloudStep cloudStepOf(const std::optional<std::string>& word);

QString couldNotDeleteText(const AppLocalizations& texts, const std::string& word);
// The message for a transfer's code word; the empty word included.
QString moveErrorText(const AppLocalizations& texts, const std::string& word);
// "N attachments are not saved on this device. …", before an upload or a forced switch.
QString missingBeforeUploadText(const AppLocalizations& texts, std::size_t count);
QString missingBeforeSwitchText(const AppLocalizations& texts, std::size_t count);

// An amount in minor units with the currency's own number of decimals.
QString minorAmountText(std::int64_t minor, const std::string& currency);
// One row {title, subtitle} per affected transaction, then per affected document,
// naming only its missing files. `docCurrency` tells a document's currency.
QVariantList affectedRecordRows(const AppLocalizations& texts, const BookAttachmentGaps& gaps,
                                const std::function<std::string(const BookDoc&)>& docCurrency);

}  // namespace voma
