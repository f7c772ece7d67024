/*
 * Holds the table that ties each harness name to its function; it is built on the first call and
 * shared afterwards, and the fuzz entry searches it by name.
 */
#include "domain/fuzz/harnesses.h"

namespace voma::fuzz {

const std::vector<Harness>& harnesses() {
  static const std::vector<Harness> all{
      {"records", fuzzRecords}, {"config", fuzzConfig}, {"pairing", fuzzPairing},
      {"rates", fuzzRates},     {"seals", fuzzSeals},     {"sync", fuzzSync},
      {"notes", fuzzNotes},
      {"ai_reply", fuzzAiReply}, {"ai_sentence", fuzzAiSentence}, {"spreadsheet", fuzzSpreadsheet},
      {"preflight", fuzzPreflight}, {"compound", fuzzCompound}, {"doc", fuzzDoc},
      {"ppt", fuzzPpt},         {"rtf", fuzzRtf},
  };
  return all;
}

}  // namespace voma::fuzz
