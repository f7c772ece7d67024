#pragma once
// The fuzz harnesses of every reader of stored or outside data, one per reader
// family. Each takes any bytes and returns; a reader may refuse its input (throw
// or answer nothing), but must never crash, read out of bounds, hang or break
// the invariants its harness checks (those abort). libFuzzer runs them under
// clang; the corpus test replays every stored input through them.
#include <string_view>
#include <vector>

namespace voma::fuzz {

struct Harness {
  std::string_view name;  // also the folder of its corpus under fuzz/corpus
  void (*run)(std::string_view input);
};

// Tx, OpRecord, books, accounts, categories, people, groups, documents ... read
// from the input's JSON.
void fuzzRecords(std::string_view input);
// A book's configuration split into parts and joined back; the book's payloads.
void fuzzConfig(std::string_view input);
// Device cards, short codes, cloud and join tickets, cloud addresses.
void fuzzPairing(std::string_view input);
// The exchange-rate service's replies and stored rate maps.
void fuzzRates(std::string_view input);
// Key wraps, row envelopes, profile seals, the local profile, sync secrets and
// ledger snapshots.
void fuzzSeals(std::string_view input);
// Sync records' canonical text, catalog entries, owner rosters, bucket keys,
// baselines and outbox items.
void fuzzSync(std::string_view input);
// Notes and names of any bytes written into an xlsx workbook.
void fuzzNotes(std::string_view input);
// The language model's answers read into drafts and folded into one.
void fuzzAiReply(std::string_view input);
// The user's sentence read for dates, clock times, kinds and amounts.
void fuzzAiSentence(std::string_view input);
// Spreadsheets turned into text: whole workbooks, and worksheet XML alone.
void fuzzSpreadsheet(std::string_view input);
// The document viewer's readers: the preflight (first byte: the name's length,
// then the name, then the document), compound files, legacy Word and PowerPoint
// text, RTF to HTML.
void fuzzPreflight(std::string_view input);
void fuzzCompound(std::string_view input);
void fuzzDoc(std::string_view input);
void fuzzPpt(std::string_view input);
void fuzzRtf(std::string_view input);

const std::vector<Harness>& harnesses();

// Stops the run with the reason when an invariant does not hold.
[[noreturn]] void broken(std::string_view harness, std::string_view what);

}  // namespace voma::fuzz
