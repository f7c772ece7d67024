#pragma once
// Test helpers: the written workbook read back by independent readers (openpyxl
// for the workbook, olefile for the embedded packages, both run by python3) and
// the archive's entries listed through libzip.
#include <gtest/gtest.h>
#include <zip.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "domain/common/json.h"

namespace voma::tests {

// Every entry of the archive, in archive order, with its content.
inline std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> entries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  if (!archive) {
    ADD_FAILURE() << "not a readable zip archive: " << zip_error_strerror(&error);
    if (source) zip_source_free(source);
    return entries;
  }
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string content(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (zip_fread(file, content.data(), content.size()) != static_cast<zip_int64_t>(stat.size)) {
      ADD_FAILURE() << "entry " << stat.name << " did not read whole";
    }
    zip_fclose(file);
    entries.emplace_back(stat.name, std::move(content));
  }
  zip_close(archive);
  return entries;
}

inline std::string zipEntry(const std::string& bytes, const std::string& name) {
  for (auto& [entryName, content] : zipEntries(bytes)) {
    if (entryName == name) return content;
  }
  ADD_FAILURE() << "no entry " << name;
  return {};
}

// Runs the Python script on the bytes (written to a file, its path in sys.argv[1])
// and returns what it printed as JSON. Fails the test clearly when python3 or one
// of its modules is missing: scripts/setup.sh installs them.
inline Json runPythonOn(const std::string& script, const std::string& bytes) {
  QTemporaryDir dir;
  const std::string scriptPath = dir.filePath("read.py").toStdString();
  const std::string dataPath = dir.filePath("data.xlsx").toStdString();
  std::ofstream(scriptPath, std::ios::binary) << script;
  std::ofstream(dataPath, std::ios::binary) << bytes;
  // Debian's readers are installed for the system's interpreter, which another
  // python3 earlier on the PATH (a pyenv shim, say) would not see.
  const QString interpreter = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  QProcess python;
  python.start(interpreter, {QString::fromStdString(scriptPath), QString::fromStdString(dataPath)});
  if (!python.waitForStarted(20000)) {
    ADD_FAILURE() << "python3 is needed to read the workbook back (scripts/setup.sh installs it)";
    return Json();
  }
  python.waitForFinished(300000);
  const std::string err = python.readAllStandardError().toStdString();
  if (err.find("ModuleNotFoundError") != std::string::npos) {
    ADD_FAILURE() << "a Python reader is missing; install python3-openpyxl and python3-olefile "
                     "(scripts/setup.sh does):\n"
                  << err;
    return Json();
  }
  if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
    ADD_FAILURE() << "the reader failed:\n" << err;
    return Json();
  }
  return Json::parse(python.readAllStandardOutput().toStdString());
}

// Per sheet: its title and its cells as [reference, value, number format, type];
// dates come back as "yyyy-mm-dd 00:00:00".
inline Json readWorkbook(const std::string& xlsx) {
  static const std::string script = R"(
import json, sys, warnings
warnings.simplefilter("ignore")
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = []
for sheet in book.worksheets:
    cells = []
    for row in sheet.iter_rows():
        for c in row:
            if c.value is not None:
                cells.append([c.coordinate, c.value if isinstance(c.value, (int, float, str)) else str(c.value),
                              c.number_format, c.data_type])
    out.append({"title": sheet.title, "cells": cells, "filter": sheet.auto_filter.ref,
                "freeze": sheet.freeze_panes})
print(json.dumps(out))
)";
  return runPythonOn(script, xlsx);
}

// Per embedded package, in part order: its stream names and the file inside its
// native stream (label, file bytes as hex), read as readers of Package objects do.
inline Json readEmbeddedFiles(const std::string& xlsx) {
  static const std::string script = R"(
import json, sys, struct, zipfile, io
import olefile
out = []
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        if not name.startswith("xl/embeddings/"):
            continue
        ole = olefile.OleFileIO(io.BytesIO(z.read(name)))
        native = ole.openstream("\x01Ole10Native").read()
        size = struct.unpack_from("<I", native, 0)[0]
        pos = 6
        def zstring(pos):
            end = native.index(b"\0", pos)
            return native[pos:end].decode("latin-1"), end + 1
        label, pos = zstring(pos)
        source, pos = zstring(pos)
        pos += 4
        temp_len = struct.unpack_from("<I", native, pos)[0]
        pos += 4
        temp = native[pos:pos + temp_len - 1].decode("latin-1")
        pos += temp_len
        data_len = struct.unpack_from("<I", native, pos)[0]
        pos += 4
        data = native[pos:pos + data_len]
        out.append({"part": name, "streams": sorted("/".join(s) for s in ole.listdir()),
                    "clsid": ole.root.clsid, "label": label, "source": source, "temp": temp,
                    "native_size": size, "data": data.hex(), "data_len": data_len})
print(json.dumps(out))
)";
  return runPythonOn(script, xlsx);
}

}  // namespace voma::tests
