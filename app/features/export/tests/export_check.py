# Reads an exported workbook back with independent readers and prints what a test
# checks: each sheet's name and rows, its pictures, and the archive's media and
# embedded packages.
import json
import sys
import zipfile

import openpyxl

path = sys.argv[1]
book = openpyxl.load_workbook(path)
sheets = []
for sheet in book.worksheets:
    rows = [["" if value is None else str(value) for value in row] for row in sheet.iter_rows(values_only=True)]
    sheets.append({"name": sheet.title, "rows": rows, "images": len(sheet._images)})
with zipfile.ZipFile(path) as archive:
    names = archive.namelist()
print(json.dumps({
    "sheets": sheets,
    "media": sorted(n.rsplit("/", 1)[1] for n in names if n.startswith("xl/media/")),
    "embeddings": len([n for n in names if n.startswith("xl/embeddings/")]),
}))
