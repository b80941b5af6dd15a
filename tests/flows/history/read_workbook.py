#!/usr/bin/env python3
"""Reads an .xlsx file with openpyxl and prints what a spreadsheet makes of it, as JSON: each
sheet's name, frozen cell, filter range, column widths, and every cell of the first sheet with
its type ("s" text, "n" number, "d" date, "f" formula, ...), value and number format.

Usage: read_workbook.py FILE.xlsx"""
import json
import sys

import openpyxl


def cell_of(cell):
    if cell.value is None:
        return None
    value = cell.value
    if cell.is_date:
        value = value.isoformat()
    return {"type": cell.data_type, "value": value, "format": cell.number_format}


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheet = book.worksheets[0]
    json.dump({
        "sheets": book.sheetnames,
        "frozen": sheet.freeze_panes,
        "filter": sheet.auto_filter.ref,
        "widths": {letter: dimension.width for letter, dimension in sheet.column_dimensions.items()},
        "rows": [[cell_of(cell) for cell in row] for row in sheet.iter_rows()],
    }, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
