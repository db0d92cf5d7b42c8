#!/usr/bin/python3
"""Writes the import fixtures of this folder once; they are committed, so the tests need none
of the tools used here (python3-openpyxl for .xlsx, python3-xlwt for .xls).

The member files hold the same table in every format; ImportTest.cpp expects its rows."""

import datetime
import os
import zipfile

import openpyxl
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = ["会员卡号", "姓名", "性别", "联系电话", "会员类型", "余额", "积分", "截止日期", "备注"]
EXPIRY = datetime.date(2027, 12, 31)
# Numbers stay numbers and the expiry a date in the spreadsheets; the CSV files hold their text.
MEMBERS = [
    [1001, "张三", "男", 13800000001, "普通会员", 100.5, 20, EXPIRY, "老会员"],
    [1002, "李四", "女", 13800000002, "金卡", 0, 0, None, None],
    [1003, "王五", "未知", None, "银卡", 10, 0, None, None],
    [1001, "重复", "男", None, "普通会员", 1, 0, None, None],
    [1004, "赵六", "男", None, "普通会员", "12abc", 0, None, None],
    [1005, "钱七", "女", None, "普通会员", 5, 3, "2027-02-30", None],
    [900, "已有", "男", None, "普通会员", 0, 0, None, None],
    ["A-1006", '孙八, "小八"', "", None, "", 0.3, 7, None, "第一行\n第二行"],
    [1007, "周九", "男", None, "普通会员", 1000000000, 0, None, None],
]


def csv_text(value):
    if value is None:
        return ""
    if isinstance(value, datetime.date):
        return value.isoformat()
    text = str(value)
    if any(c in text for c in ',"\n'):
        text = '"' + text.replace('"', '""') + '"'
    return text


def write_csv(name, encoding, bom, newline):
    lines = [",".join(csv_text(v) for v in row) for row in [HEADER] + MEMBERS]
    data = newline.join(lines) + newline
    with open(os.path.join(HERE, name), "wb") as f:
        f.write((b"\xef\xbb\xbf" if bom else b"") + data.encode(encoding))


def write_xlsx():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "会员"
    sheet.append(HEADER)
    for row in MEMBERS:
        sheet.append(row)
    for cells in sheet.iter_rows(min_row=2, min_col=8, max_col=8):
        cells[0].number_format = "yyyy-mm-dd"
    # A second sheet that must not be read.
    book.create_sheet("其它").append(["不是会员"])
    book.save(os.path.join(HERE, "members.xlsx"))


def write_xls():
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("会员")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for c, title in enumerate(HEADER):
        sheet.write(0, c, title)
    for r, row in enumerate(MEMBERS, start=1):
        for c, value in enumerate(row):
            if value is None:
                continue
            if isinstance(value, datetime.date):
                sheet.write(r, c, value, date_style)
            else:
                sheet.write(r, c, value)
    book.add_sheet("其它").write(0, 0, "不是会员")
    book.save(os.path.join(HERE, "members.xls"))


# A package written part by part: inline strings, a rich shared string with a phonetic guide,
# a formula's text, a 1904 date, a custom date format, binary noise and a skipped row.
SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>编号</t></is></c><c r="B1" t="s"><v>0</v></c><c r="D1" t="str"><f>"价"</f><v>价</v></c></row>
<row r="3"><c r="A3" t="inlineStr"><is><r><t>S</t></r><r><t>-01</t></r></is></c><c r="B3" t="s"><v>1</v></c><c r="C3" s="1"><v>0</v></c><c r="D3"><v>0.30000000000000004</v></c><c r="E3" s="2"><v>45000.5</v></c><c r="F3" t="b"><v>1</v></c></row>
</sheetData></worksheet>"""
SHARED = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>名称</t></si>
<si><r><t>可口</t></r><r><rPr><b/></rPr><t>可乐</t></r><rPh sb="0" eb="2"><t>コーラ</t></rPh></si>
</sst>"""
STYLES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="1"><numFmt numFmtId="164" formatCode="[$-804]yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts>
<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="22"/></cellXfs>
</styleSheet>"""
WORKBOOK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904="1"/><sheets><sheet name="商品" sheetId="1" r:id="rId7"/></sheets></workbook>"""
RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/goods.xml"/>
</Relationships>"""


GOODS_HEADER = ["商品编号", "商品名称", "商品类别", "进价", "售价", "库存"]
# A bar code kept as a number, as shops' spreadsheets often hold it.
GOODS = [
    ["G1", "可乐", "饮料", 2, 3.5, 24],
    ["G2", "薯片", "零食", 3, "五元", 10],
    [6901234567890, "矿泉水", "饮料", 0.8, 1.5, 100],
]


def write_goods_xlsx():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "商品"
    sheet.append(GOODS_HEADER)
    for row in GOODS:
        sheet.append(row)
    book.save(os.path.join(HERE, "goods.xlsx"))


def write_parts_xlsx():
    with zipfile.ZipFile(os.path.join(HERE, "parts.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", RELS)
        z.writestr("xl/worksheets/goods.xml", SHEET)
        z.writestr("xl/sharedStrings.xml", SHARED)
        z.writestr("xl/styles.xml", STYLES)


if __name__ == "__main__":
    write_csv("members-utf8.csv", "utf-8", True, "\r\n")
    write_csv("members-gbk.csv", "gbk", False, "\n")
    write_xlsx()
    write_xls()
    write_parts_xlsx()
    write_goods_xlsx()
