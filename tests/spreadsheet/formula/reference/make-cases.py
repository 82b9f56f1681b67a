#!/usr/bin/python3
# Writes cases.xlsx (spreadsheet functions with the input they read) and reference.tsv (the
# results LibreOffice and Gnumeric calculate for them, and the result we expect).
#
#   /usr/bin/python3 tests/spreadsheet/formula/reference/make-cases.py
#
# Needs python3-openpyxl, LibreOffice (soffice) and Gnumeric (ssconvert, `apt-get install
# gnumeric`). tst_formulareference.cpp reads both files as they are committed; run this again
# after changing the cases, and decide every new disagreement in CHOICES or DOCUMENTED.

import math
import os
import re
import subprocess
import sys
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))

# ---- The input the cases read: sheet "Data" ------------------------------------------
# Column A numbers, B numbers mixed with text that looks like a number, a boolean, a blank
# and text, C text (Unicode, spaces), D dates (59 and 61 are the neighbours of the 1900
# system's 29 February that never was; D6 has a time), E errors, a blank, 0 and -1, F:G a
# sorted lookup table, H values that go with F for regressions, I booleans, J1:K2 a matrix,
# M1:M4 cash flows, F8:I9 a lookup table across.
DATA_COLUMNS = {
    "A": [10, 20, 30, 40, 50, -5],
    "B": [3, "4", True, None, "apple", 7],
    "C": ["apple", "Banana", "cherry", "date", "Ünïcødé ✓", "  two  spaces  "],
    "D": [45306, 45351, 59, 61, 45291, 45000.75],
    "E": ["#N/A", "#DIV/0!", "#VALUE!", None, 0, -1],
    "F": [1, 3, 5, 7, 9, 11],
    "G": ["one", "three", "five", "seven", "nine", "eleven"],
    "H": [2, 4.1, 6.2, 7.9, 10.1, 12],
    "I": [True, False, True, None, False],
    "J": [2, 1],
    "K": [1, 3],
    "M": [-1000, 300, 400, 500],
}
DATA_ROWS = {8: [1, 3, 5, 7], 9: ["one", "three", "five", "seven"]}   # in F:I
DATE_FORMAT = "yyyy-mm-dd hh:mm"

# ---- The cases -------------------------------------------------------------------------
# Category -> function -> [(formula without "=", what the case shows)]. Case ids are
# CATEGORY/FUNCTION/n, n counting from 1 in this order.
CASES = {
    ("FINANCIAL", "Financial"): {
        "FV": [("FV(0.05/12,120,-100)", "monthly saving at 5% for ten years"),
               ("FV(0,10,-100,-1000)", "zero rate: payments and present value add up"),
               ("FV(0.05,10,-100,0,1)", "payments at the start of each period"),
               ('FV("x",10,-100)', "text rate: #VALUE!")],
        "IRR": [("IRR(Data!M1:M4)", "cash flows in a range"),
                ("IRR({-100,110})", "array constant"),
                ("IRR(Data!F1:F3)", "no sign change: #NUM!")],
        "NPER": [("NPER(0.01,-100,1000)", "ordinary loan"),
                 ("NPER(0,-100,1000)", "zero rate"),
                 ("NPER(0.01,100,1000)", "never paid off")],
        "NPV": [("NPV(0.1,Data!M2:M4)", "range"),
                ("NPV(0.1,-1000,300,400,500)", "values as arguments"),
                ("NPV(0.1,Data!B1:B6)", "text, booleans and blanks in a range are skipped"),
                ("NPV(-1,100)", "rate -1: #DIV/0!")],
        "PMT": [("PMT(0.05/12,360,200000)", "mortgage payment"),
                ("PMT(0,12,1200)", "zero rate"),
                ("PMT(0.05/12,0,1000)", "no periods: error")],
        "PV": [("PV(0.08/12,240,-500)", "annuity"),
               ("PV(0,10,-100)", "zero rate"),
               ("PV(0.05,10,-100,0,1)", "payments at the start")],
        "RATE": [("RATE(48,-200,8000)", "loan rate per month"),
                 ("RATE(10,0,-100,200)", "doubling without payments"),
                 ("RATE(10,100,1000)", "no solution: #NUM!")],
    },
    ("LOGICAL", "Logical"): {
        "AND": [("AND(TRUE,1,2>1)", "numbers count as booleans"),
                ("AND(Data!I1:I4)", "range with a blank, which is skipped"),
                ("AND(Data!C1:C2)", "only text in the range: #VALUE!"),
                ("AND(Data!E1,TRUE)", "#N/A propagates")],
        "FALSE": [("FALSE()", "the constant"),
                  ("FALSE()+1", "counts as 0 in arithmetic")],
        "IF": [('IF(Data!A1>5,"big","small")', "ordinary"),
               ('IF(Data!B4,"yes","no")', "blank condition is FALSE"),
               ("IF(0,1)", "missing else gives FALSE"),
               ("IF(Data!E1,1,2)", "error condition propagates"),
               ("IF(Data!C1,1,2)", "text condition: #VALUE!")],
        "IFERROR": [('IFERROR(1/0,"div")', "error replaced"),
                    ('IFERROR(Data!A1,"x")', "value passes"),
                    ('IFERROR(Data!E1,"na")', "#N/A replaced too")],
        "IFNA": [('IFNA(Data!E1,"missing")', "#N/A replaced"),
                 ('IFNA(Data!E2,"missing")', "other errors pass"),
                 ('IFNA(VLOOKUP("zz",Data!F1:G6,2,FALSE),0)', "failed lookup")],
        "NOT": [("NOT(TRUE)", "boolean"),
                ("NOT(0)", "number"),
                ("NOT(Data!B4)", "blank is FALSE"),
                ("NOT(Data!C1)", "text: #VALUE!")],
        "OR": [("OR(FALSE,0,Data!A1>5)", "one true"),
               ("OR(Data!I2,Data!I5)", "all false"),
               ("OR(Data!C1:C3)", "only text: #VALUE!"),
               ("OR(Data!E1,TRUE)", "#N/A propagates")],
        "TRUE": [("TRUE()", "the constant"),
                 ("TRUE()*2", "counts as 1 in arithmetic")],
        "XOR": [("XOR(TRUE,FALSE)", "one true"),
                ("XOR(TRUE,TRUE,TRUE)", "odd number of trues"),
                ("XOR(Data!I1:I4)", "range with a blank"),
                ('XOR("a")', "text: #VALUE!")],
    },
    ("TEXT", "Text"): {
        "CHAR": [("CHAR(65)", "ordinary"),
                 ("CHAR(65.9)", "truncated code"),
                 ("CHAR(0)", "below range: #VALUE!"),
                 ("CHAR(256)", "above range: #VALUE!")],
        "CLEAN": [('CLEAN("a"&CHAR(9)&"b"&CHAR(10))', "control characters removed"),
                  ("CLEAN(Data!C5)", "Unicode letters stay"),
                  ("CLEAN(Data!E1)", "#N/A propagates")],
        "CODE": [('CODE("A")', "ordinary"),
                 ("CODE(Data!B1)", "number read as text"),
                 ('CODE("")', "empty text: #VALUE!")],
        "CONCATENATE": [('CONCATENATE("a",1,TRUE)', "numbers and booleans as text"),
                        ('CONCATENATE(Data!C1," ",Data!C5)', "Unicode"),
                        ('CONCATENATE(Data!B4,"x")', "blank is empty text"),
                        ("CONCATENATE(Data!A1/4)", "number written in general format"),
                        ('CONCATENATE("a",Data!E1)', "#N/A propagates")],
        "DOLLAR": [("DOLLAR(1234.567)", "currency, two decimals"),
                   ("DOLLAR(-1234.567,0)", "negative, no decimals"),
                   ('DOLLAR("x")', "text: #VALUE!")],
        "EXACT": [('EXACT("Word","word")', "case matters"),
                  ("EXACT(Data!B2,4)", "text 4 and number 4 as text"),
                  ('EXACT(Data!E1,"a")', "#N/A propagates")],
        "FIND": [('FIND("an",Data!C2)', "ordinary"),
                 ('FIND("a",Data!C2,3)', "start position"),
                 ('FIND("",Data!C1)', "empty text found at 1"),
                 ('FIND("ø",Data!C5)', "Unicode position"),
                 ('FIND("A",Data!C2)', "case sensitive: #VALUE!")],
        "FIXED": [("FIXED(1234.567,1)", "thousands separators"),
                  ("FIXED(1234.567,-2,TRUE)", "negative decimals, no separators"),
                  ("FIXED(-0.5)", "default two decimals"),
                  ('FIXED("abc")', "text: #VALUE!")],
        "LEFT": [("LEFT(Data!C1,3)", "ordinary"),
                 ("LEFT(Data!C1)", "default one character"),
                 ("LEFT(Data!C5,2)", "Unicode"),
                 ("LEFT(12345,2)", "number as text"),
                 ("LEFT(Data!I1,2)", "boolean as text"),
                 ("LEFT(Data!C1,-1)", "negative count: #VALUE!")],
        "LEN": [("LEN(Data!C5)", "Unicode characters"),
                ("LEN(Data!B4)", "blank"),
                ("LEN(Data!C6)", "spaces count"),
                ("LEN(1/4)", "number as text"),
                ("LEN(Data!E2)", "error propagates")],
        "LOWER": [("LOWER(Data!C2)", "ordinary"),
                  ('LOWER("ÄÖÜ")', "Unicode"),
                  ("LOWER(TRUE)", "boolean as text")],
        "MID": [("MID(Data!C2,2,3)", "ordinary"),
                ("MID(Data!C1,10,2)", "start beyond the end: empty text"),
                ("MID(Data!C5,3,2)", "Unicode"),
                ("MID(Data!C1,0,2)", "start 0: #VALUE!")],
        "PROPER": [('PROPER("hello wORLD")', "ordinary"),
                   ('PROPER("it\'s 2nd-best")', "letters after non-letters"),
                   ("PROPER(Data!C5)", "Unicode")],
        "REPLACE": [('REPLACE("abcdef",2,3,"X")', "ordinary"),
                    ('REPLACE("abc",10,1,"Z")', "start beyond the end appends"),
                    ('REPLACE("abc",0,1,"Z")', "start 0: #VALUE!")],
        "REPT": [('REPT("ab",3)', "ordinary"),
                 ('REPT("x",0)', "zero times"),
                 ('REPT("é",2.9)', "count truncated, Unicode"),
                 ('REPT("x",-1)', "negative: #VALUE!")],
        "RIGHT": [("RIGHT(Data!C2,3)", "ordinary"),
                  ("RIGHT(Data!C1,10)", "more than the text"),
                  ("RIGHT(Data!C5)", "Unicode last character"),
                  ("RIGHT(Data!C1,-1)", "negative count: #VALUE!")],
        "SEARCH": [('SEARCH("AN",Data!C2)', "case-insensitive"),
                   ('SEARCH("b?n",Data!C2)', "wildcard ?"),
                   ('SEARCH("~?","a?b")', "escaped wildcard"),
                   ('SEARCH("z",Data!C1)', "not found: #VALUE!"),
                   ('SEARCH("e",Data!C1,6)', "start beyond the end: #VALUE!")],
        "SUBSTITUTE": [('SUBSTITUTE(Data!C2,"a","o")', "every occurrence"),
                       ('SUBSTITUTE(Data!C2,"a","o",2)', "second occurrence"),
                       ('SUBSTITUTE(Data!C6," ","")', "remove spaces"),
                       ('SUBSTITUTE("aaa","a","b",0)', "occurrence 0: #VALUE!")],
        "T": [("T(Data!C1)", "text passes"),
              ("T(Data!A1)", "number gives empty text"),
              ("T(Data!B2)", "text that looks like a number"),
              ("T(Data!E1)", "error propagates")],
        "TEXT": [('TEXT(1234.5,"#,##0.00")', "number format"),
                 ('TEXT(Data!D1,"yyyy-mm-dd")', "date format"),
                 ('TEXT(0.75,"h:mm")', "time format"),
                 ('TEXT(-3.14159,"0.0")', "negative rounded"),
                 ('TEXT(0.256,"0%")', "percent"),
                 ('TEXT("abc","0")', "text passes")],
        "TRIM": [("TRIM(Data!C6)", "leading, trailing and doubled spaces"),
                 ('TRIM("  ")', "only spaces"),
                 ("TRIM(Data!E3)", "error propagates")],
        "UPPER": [("UPPER(Data!C1)", "ordinary"),
                  ('UPPER("ärger")', "Unicode"),
                  ("UPPER(Data!E1)", "error propagates")],
        "VALUE": [("VALUE(Data!B2)", "text that looks like a number"),
                  ('VALUE("1,234.5")', "thousands separator"),
                  ('VALUE(" 12 ")', "spaces"),
                  ('VALUE("12%")', "percent"),
                  ('VALUE("2024-01-15")', "date text"),
                  ('VALUE("abc")', "not a number: #VALUE!")],
    },
    ("DATE", "Date and time"): {
        "DATE": [("DATE(2024,2,29)", "leap day"),
                 ("DATE(2023,14,1)", "month beyond 12 rolls over"),
                 ("DATE(2024,1,0)", "day 0 is the last day of the month before"),
                 ("DATE(1900,2,29)", "the 1900 system's day that never was"),
                 ("DATE(1900,3,1)", "the day after it"),
                 ("DATE(99,1,1)", "two-digit year is 1900 + year"),
                 ("DATE(-1,1,1)", "negative year: #NUM!")],
        "DATEVALUE": [('DATEVALUE("2024-02-29")', "ISO date text"),
                      ('DATEVALUE("1900-02-29")', "the 1900 system's day that never was"),
                      ('DATEVALUE("2023-02-29")', "no such day: #VALUE!"),
                      ('DATEVALUE("soon")', "not a date: #VALUE!")],
        "DAY": [("DAY(Data!D2)", "leap day"),
                ("DAY(60)", "serial 60 in the 1900 system"),
                ("DAY(61)", "serial 61"),
                ('DAY("2024-03-05")', "date text"),
                ("DAY(-1)", "negative serial: #NUM!")],
        "DAYS": [("DAYS(Data!D2,Data!D1)", "days between dates"),
                 ('DAYS("2024-03-01","2024-02-01")', "date texts, leap year"),
                 ("DAYS(Data!C1,1)", "text: #VALUE!")],
        "DAYS360": [("DAYS360(Data!D1,Data!D2)", "US method"),
                    ("DAYS360(DATE(2024,2,29),DATE(2024,3,31))", "US method from the end of February"),
                    ("DAYS360(DATE(2024,1,31),DATE(2024,3,31),TRUE)", "European method"),
                    ('DAYS360("x",1)', "text: #VALUE!")],
        "EDATE": [("EDATE(DATE(2024,1,31),1)", "end of month clipped to leap day"),
                  ("EDATE(Data!D2,12)", "leap day a year later"),
                  ("EDATE(Data!D1,-1.9)", "months truncated"),
                  ('EDATE("x",1)', "text: #VALUE!")],
        "EOMONTH": [("EOMONTH(Data!D1,0)", "same month"),
                    ("EOMONTH(Data!D1,1)", "leap February"),
                    ("EOMONTH(Data!D1,-13)", "back across a year"),
                    ("EOMONTH(-1,0)", "negative serial: #NUM!")],
        "HOUR": [("HOUR(Data!D6)", "date with time"),
                 ("HOUR(0.99999)", "just before midnight"),
                 ('HOUR("6:45 PM")', "time text"),
                 ("HOUR(-0.5)", "negative")],
        "ISOWEEKNUM": [("ISOWEEKNUM(DATE(2021,1,1))", "belongs to the last week of 2020"),
                       ("ISOWEEKNUM(Data!D1)", "ordinary"),
                       ('ISOWEEKNUM("x")', "text: #VALUE!")],
        "MINUTE": [("MINUTE(TIME(10,59,59))", "ordinary"),
                   ('MINUTE("12:30:45")', "time text"),
                   ("MINUTE(Data!D6)", "whole hour"),
                   ("MINUTE(-1)", "negative")],
        "MONTH": [("MONTH(Data!D2)", "ordinary"),
                  ("MONTH(60)", "serial 60 in the 1900 system"),
                  ("MONTH(61)", "serial 61"),
                  ("MONTH(0)", "serial 0"),
                  ('MONTH("abc")', "text: #VALUE!")],
        "NETWORKDAYS": [("NETWORKDAYS(Data!D1,Data!D2)", "working days"),
                        ("NETWORKDAYS(Data!D1,Data!D2,Data!D1)", "with a holiday"),
                        ("NETWORKDAYS(Data!D2,Data!D1)", "backwards is negative"),
                        ('NETWORKDAYS("x",1)', "text: #VALUE!")],
        "NETWORKDAYS.INTL": [("NETWORKDAYS.INTL(Data!D1,Data!D2,11)", "only Sunday off"),
                             ('NETWORKDAYS.INTL(Data!D1,Data!D2,"0000011")', "weekend as a mask"),
                             ('NETWORKDAYS.INTL(Data!D1,Data!D2,"1111111")', "every day off"),
                             ("NETWORKDAYS.INTL(Data!D1,Data!D2,99)", "unknown weekend: #NUM!")],
        "NOW": [("NOW()>45000", "a date and time after 2023"),
                ("NOW()-INT(NOW())<1", "a time of day")],
        "SECOND": [("SECOND(TIME(1,2,3))", "ordinary"),
                   ('SECOND("10:00:59")', "time text"),
                   ("SECOND(Data!C1)", "text: #VALUE!")],
        "TIME": [("TIME(12,30,0)", "ordinary"),
                 ("TIME(25,0,0)", "hours beyond a day wrap"),
                 ("TIME(0,0,90)", "seconds roll over"),
                 ("TIME(0,-1,0)", "negative time: #NUM!")],
        "TIMEVALUE": [('TIMEVALUE("18:00")', "ordinary"),
                      ('TIMEVALUE("2024-01-15 06:00")', "date part ignored"),
                      ('TIMEVALUE("noon")', "not a time: #VALUE!")],
        "TODAY": [("TODAY()>45000", "a date after 2023"),
                  ("TODAY()=INT(TODAY())", "a whole day")],
        "WEEKDAY": [("WEEKDAY(Data!D1)", "Monday, Sunday first"),
                    ("WEEKDAY(Data!D1,2)", "Monday first"),
                    ("WEEKDAY(Data!D1,3)", "Monday 0"),
                    ("WEEKDAY(59)", "before the 1900 system's day that never was"),
                    ("WEEKDAY(Data!D1,4)", "unknown return type: #NUM!")],
        "WEEKNUM": [("WEEKNUM(Data!D1)", "Sunday-based week"),
                    ("WEEKNUM(DATE(2024,12,31),2)", "Monday-based, last day of the year"),
                    ("WEEKNUM(DATE(2021,1,3),21)", "ISO week"),
                    ("WEEKNUM(Data!D1,9)", "unknown return type")],
        "WORKDAY": [("WORKDAY(Data!D1,10)", "ten working days later"),
                    ("WORKDAY(Data!D5,1)", "across a year"),
                    ("WORKDAY(Data!D5,1,DATE(2024,1,1))", "holiday skipped"),
                    ('WORKDAY("x",1)', "text: #VALUE!")],
        "WORKDAY.INTL": [("WORKDAY.INTL(Data!D1,5,7)", "Friday and Saturday off"),
                         ('WORKDAY.INTL(Data!D1,-3,"0000011")', "backwards, mask"),
                         ('WORKDAY.INTL(Data!D1,1,"1111111")', "every day off: #VALUE!")],
        "YEAR": [("YEAR(Data!D2)", "ordinary"),
                 ("YEAR(60)", "serial 60"),
                 ("YEAR(0)", "serial 0"),
                 ("YEAR(2958466)", "after 9999: #NUM!"),
                 ("YEAR(Data!C1)", "text: #VALUE!")],
        "YEARFRAC": [("YEARFRAC(Data!D1,Data!D2)", "US 30/360"),
                     ("YEARFRAC(Data!D1,Data!D2,1)", "actual days in a leap year"),
                     ("YEARFRAC(Data!D1,Data!D2,3)", "actual/365"),
                     ("YEARFRAC(Data!D1,Data!D2,5)", "unknown basis: #NUM!")],
    },
    ("LOOKUP", "Lookup and reference"): {
        "ADDRESS": [("ADDRESS(2,3)", "absolute"),
                    ("ADDRESS(2,3,4)", "relative"),
                    ("ADDRESS(1,1,1,FALSE)", "R1C1 style"),
                    ('ADDRESS(1,1,1,TRUE,"Data")', "with sheet"),
                    ("ADDRESS(0,1)", "row 0: #VALUE!")],
        "AREAS": [("AREAS(Data!A1:B3)", "one area"),
                  ("AREAS((Data!A1:A2,Data!C1:C3))", "union of two")],
        "CHOOSE": [('CHOOSE(2,"a","b","c")', "ordinary"),
                   ('CHOOSE(2.9,"a","b","c")', "index truncated"),
                   ("SUM(CHOOSE(2,Data!A1:A2,Data!A3:A4))", "chooses a range"),
                   ('CHOOSE(4,"a","b","c")', "index too large: #VALUE!")],
        "COLUMN": [("COLUMN(Data!C5)", "cell"),
                   ("COLUMN(Data!B1:D1)", "first column of a range")],
        "COLUMNS": [("COLUMNS(Data!A1:D3)", "range"),
                    ("COLUMNS({1,2,3;4,5,6})", "array constant"),
                    ("COLUMNS(Data!A:C)", "whole columns")],
        "HLOOKUP": [("HLOOKUP(5,Data!F8:I9,2,FALSE)", "exact"),
                    ("HLOOKUP(4,Data!F8:I9,2)", "approximate: largest not above"),
                    ("HLOOKUP(4,Data!F8:I9,2,FALSE)", "exact, missing: #N/A"),
                    ("HLOOKUP(5,Data!F8:I9,3,FALSE)", "row outside the table: #REF!")],
        "HYPERLINK": [('HYPERLINK("https://example.com","Example")', "shows the friendly name"),
                      ('HYPERLINK("https://example.com")', "shows the address")],
        "INDEX": [("INDEX(Data!A1:C6,2,3)", "row and column"),
                  ("INDEX(Data!A1:A6,4)", "one column"),
                  ("SUM(INDEX(Data!A1:C6,0,1))", "column 0 gives the whole row range"),
                  ("INDEX({1,2;3,4},2,1)", "array constant"),
                  ("INDEX(Data!A1:C6,7,1)", "outside: #REF!")],
        "INDIRECT": [('INDIRECT("Data!A2")', "A1 reference"),
                     ('INDIRECT("Data!R3C1",FALSE)', "R1C1 reference"),
                     ('SUM(INDIRECT("Data!A1:A3"))', "range"),
                     ('INDIRECT("nowhere!!")', "no reference: #REF!")],
        "LOOKUP": [("LOOKUP(6,Data!F1:F6,Data!G1:G6)", "vector form, approximate"),
                   ("LOOKUP(100,Data!F1:G6)", "array form, past the end"),
                   ('LOOKUP("c",Data!C1:C3)', "text, case-insensitive order"),
                   ("LOOKUP(0,Data!F1:F6,Data!G1:G6)", "below the first: #N/A")],
        "MATCH": [("MATCH(7,Data!F1:F6,0)", "exact"),
                  ("MATCH(8,Data!F1:F6)", "approximate in ascending order"),
                  ('MATCH("b*",Data!C1:C6,0)', "wildcard, case-insensitive"),
                  ("MATCH(8,{11,9,7,5},-1)", "descending order"),
                  ("MATCH(8,Data!F1:F6,0)", "exact, missing: #N/A")],
        "OFFSET": [("OFFSET(Data!A1,2,0)", "cell"),
                   ("SUM(OFFSET(Data!A1,1,0,3,1))", "range with height"),
                   ("OFFSET(Data!A1,-1,0)", "off the sheet: #REF!")],
        "ROW": [("ROW(Data!C5)", "cell"),
                ("ROW(Data!A3:A6)", "first row of a range")],
        "ROWS": [("ROWS(Data!A1:D3)", "range"),
                 ("ROWS({1;2;3;4})", "array constant")],
        "TRANSPOSE": [("INDEX(TRANSPOSE(Data!A1:A6),1,3)", "column becomes a row"),
                      ("SUM(TRANSPOSE(Data!A1:A3))", "summed"),
                      ("COLUMNS(TRANSPOSE(Data!A1:A3))", "its shape")],
        "VLOOKUP": [("VLOOKUP(7,Data!F1:G6,2,FALSE)", "exact"),
                    ("VLOOKUP(8,Data!F1:G6,2,TRUE)", "approximate"),
                    ('VLOOKUP("BANANA",Data!C1:D6,2,FALSE)', "case-insensitive text"),
                    ('VLOOKUP("ch*",Data!C1:D6,2,FALSE)', "wildcard"),
                    ("VLOOKUP(8,Data!F1:G6,2,FALSE)", "exact, missing: #N/A"),
                    ("VLOOKUP(7,Data!F1:G6,3,FALSE)", "column outside the table: #REF!"),
                    ("VLOOKUP(Data!E1,Data!F1:G6,2,FALSE)", "#N/A key propagates")],
    },
    ("MATH", "Math and trigonometry"): {
        "ABS": [("ABS(-2.5)", "ordinary"), ("ABS(Data!B2)", "text that looks like a number"),
                ('ABS("x")', "text: #VALUE!")],
        "ACOS": [("ACOS(0.5)", "ordinary"), ("ACOS(-1)", "edge of the domain"), ("ACOS(2)", "outside: #NUM!")],
        "ACOSH": [("ACOSH(1)", "edge of the domain"), ("ACOSH(10)", "ordinary"), ("ACOSH(0.5)", "outside: #NUM!")],
        "ACOT": [("ACOT(1)", "ordinary"), ("ACOT(0)", "zero"), ("ACOT(-1)", "negative: between pi/2 and pi")],
        "ACOTH": [("ACOTH(2)", "ordinary"), ("ACOTH(-3)", "negative"), ("ACOTH(0.5)", "outside: #NUM!")],
        "ARABIC": [('ARABIC("MCMXCIX")', "subtractive pairs"), ('ARABIC("mmxxiv")', "lower case"),
                   ('ARABIC("")', "empty text"), ('ARABIC("ABC")', "not a numeral: #VALUE!")],
        "ASIN": [("ASIN(1)", "edge of the domain"), ("ASIN(-0.5)", "negative"), ("ASIN(1.5)", "outside: #NUM!")],
        "ASINH": [("ASINH(1)", "ordinary"), ("ASINH(-10)", "negative"), ('ASINH("a")', "text: #VALUE!")],
        "ATAN": [("ATAN(1)", "ordinary"), ("ATAN(-1E10)", "large negative"), ("ATAN(TRUE)", "boolean as 1")],
        "ATAN2": [("ATAN2(1,1)", "x first, then y"), ("ATAN2(-1,0)", "on the negative x axis"),
                  ("ATAN2(0,1)", "on the y axis"), ("ATAN2(0,0)", "origin: #DIV/0!")],
        "ATANH": [("ATANH(0.5)", "ordinary"), ("ATANH(-0.99)", "near the edge"), ("ATANH(1)", "edge: #NUM!")],
        "BASE": [("BASE(255,16)", "hexadecimal"), ("BASE(5,2,8)", "minimum length"),
                 ("BASE(-1,2)", "negative: #NUM!"), ("BASE(10,37)", "radix too large: #NUM!")],
        "CEILING": [("CEILING(2.5,1)", "ordinary"), ("CEILING(0.234,0.01)", "fraction"),
                    ("CEILING(-2.5,-2)", "both negative"), ("CEILING(-2.5,2)", "negative number, positive step"),
                    ("CEILING(2.5,-2)", "positive number, negative step: #NUM!")],
        "COMBIN": [("COMBIN(8,2)", "ordinary"), ("COMBIN(8.9,2.1)", "truncated"), ("COMBIN(0,0)", "zero"),
                   ("COMBIN(2,3)", "k > n: #NUM!")],
        "COMBINA": [("COMBINA(4,3)", "with repetition"), ("COMBINA(10,2)", "pairs with repetition"), ("COMBINA(-1,2)", "negative: #NUM!")],
        "COS": [("COS(0)", "zero"), ("COS(PI())", "pi"), ('COS("x")', "text: #VALUE!")],
        "COSH": [("COSH(0)", "zero"), ("COSH(-2)", "negative"), ("COSH(1000)", "overflow: #NUM!")],
        "COT": [("COT(PI()/4)", "ordinary"), ("COT(-1)", "negative"), ("COT(0)", "zero")],
        "CSC": [("CSC(PI()/2)", "ordinary"), ("CSC(1)", "one radian"), ("CSC(0)", "zero")],
        "DECIMAL": [('DECIMAL("FF",16)', "hexadecimal"), ('DECIMAL("zz",36)', "lower case, radix 36"),
                    ('DECIMAL("2",2)', "digit outside the radix: #NUM!")],
        "DEGREES": [("DEGREES(PI())", "pi"), ("DEGREES(-1)", "negative"), ("DEGREES(Data!C1)", "text: #VALUE!")],
        "EVEN": [("EVEN(1.5)", "rounds up"), ("EVEN(-1)", "away from zero"), ("EVEN(0)", "zero"), ("EVEN(2)", "already even")],
        "EXP": [("EXP(1)", "e"), ("EXP(-1)", "negative"), ("EXP(710)", "overflow: #NUM!")],
        "FACT": [("FACT(5)", "ordinary"), ("FACT(0)", "zero"), ("FACT(5.9)", "truncated"),
                 ("FACT(-1)", "negative: #NUM!"), ("FACT(171)", "overflow: #NUM!")],
        "FACTDOUBLE": [("FACTDOUBLE(7)", "odd"), ("FACTDOUBLE(0)", "zero"), ("FACTDOUBLE(-2)", "negative: #NUM!")],
        "FLOOR": [("FLOOR(2.5,1)", "ordinary"), ("FLOOR(-2.5,-2)", "both negative"),
                  ("FLOOR(-2.5,2)", "negative number, positive step"),
                  ("FLOOR(2.5,-2)", "positive number, negative step: #NUM!"), ("FLOOR(2.5,0)", "zero step: #DIV/0!")],
        "GCD": [("GCD(24,36)", "ordinary"), ("GCD(0,5)", "zero"), ("GCD(Data!A1:A4)", "range"),
                ("GCD(-1,2)", "negative: #NUM!")],
        "INT": [("INT(2.7)", "ordinary"), ("INT(-2.3)", "rounds down"), ("INT(Data!B2)", "text that looks like a number"),
                ("INT(Data!I1)", "boolean"), ('INT("x")', "text: #VALUE!"), ("INT(Data!E2)", "error propagates")],
        "LCM": [("LCM(4,6)", "ordinary"), ("LCM(0,5)", "zero"), ("LCM(Data!F1:F3)", "range"),
                ("LCM(-2,3)", "negative: #NUM!")],
        "LN": [("LN(EXP(2))", "ordinary"), ("LN(0)", "zero: #NUM!"), ("LN(-1)", "negative: #NUM!")],
        "LOG": [("LOG(100)", "base 10"), ("LOG(8,2)", "base 2"), ("LOG(0)", "zero: #NUM!"), ("LOG(10,1)", "base 1: #DIV/0!")],
        "LOG10": [("LOG10(1000)", "ordinary"), ("LOG10(0.001)", "fraction"), ("LOG10(-10)", "negative: #NUM!")],
        "MDETERM": [("MDETERM(Data!J1:K2)", "range"), ("MDETERM({1,2;2,4})", "singular array constant"),
                    ("MDETERM(Data!J1:K1)", "not square: #VALUE!"), ("MDETERM(Data!C1:D2)", "text: #VALUE!")],
        "MINVERSE": [("INDEX(MINVERSE(Data!J1:K2),1,1)", "element of the inverse"),
                     ("INDEX(MINVERSE({1,2;2,4}),1,1)", "singular: #NUM!")],
        "MMULT": [("INDEX(MMULT(Data!J1:K2,Data!J1:K2),1,2)", "element of the product"),
                  ("MMULT(Data!J1:K1,Data!J1:K1)", "sizes that do not fit: #VALUE!")],
        "MOD": [("MOD(10,3)", "ordinary"), ("MOD(-10,3)", "sign of the divisor"), ("MOD(10,-3)", "negative divisor"),
                ("MOD(5.5,2)", "fraction"), ("MOD(5,0)", "zero: #DIV/0!")],
        "MROUND": [("MROUND(10,3)", "ordinary"), ("MROUND(1.3,0.2)", "fraction"), ("MROUND(-10,-3)", "both negative"),
                   ("MROUND(10,-3)", "different signs: #NUM!")],
        "MULTINOMIAL": [("MULTINOMIAL(2,3,4)", "ordinary"), ("MULTINOMIAL(0)", "zero"),
                        ("MULTINOMIAL(-1,2)", "negative: #NUM!")],
        "ODD": [("ODD(1.5)", "rounds up"), ("ODD(-1.5)", "away from zero"), ("ODD(0)", "zero"), ("ODD(3)", "already odd")],
        "PI": [("PI()", "the constant"), ("PI()*2", "in arithmetic")],
        "POWER": [("POWER(2,10)", "ordinary"), ("POWER(2,-1)", "negative exponent"), ("POWER(0,0)", "zero to zero"),
                  ("POWER(-8,1/3)", "root of a negative: #NUM!"), ("POWER(0,-1)", "zero to a negative: #DIV/0!")],
        "PRODUCT": [("PRODUCT(2,3,4)", "ordinary"), ("PRODUCT(Data!B1:B6)", "only the numbers of a range"),
                    ("PRODUCT(Data!B4)", "no numbers"), ("PRODUCT(Data!A1,Data!E1)", "#N/A propagates")],
        "QUOTIENT": [("QUOTIENT(10,3)", "ordinary"), ("QUOTIENT(-10,3)", "towards zero"), ("QUOTIENT(1,0)", "zero: #DIV/0!")],
        "RADIANS": [("RADIANS(180)", "pi"), ("RADIANS(-90)", "negative"), ('RADIANS("x")', "text: #VALUE!")],
        "RAND": [("AND(RAND()>=0,RAND()<1)", "between 0 and 1"), ("RAND()*0", "a number")],
        "RANDBETWEEN": [("RANDBETWEEN(3,3)", "one choice"), ("AND(RANDBETWEEN(1,6)>=1,RANDBETWEEN(1,6)<=6)", "in range"),
                        ("RANDBETWEEN(5,1)", "bounds reversed: #NUM!")],
        "ROMAN": [("ROMAN(1999)", "classic"), ("ROMAN(1999,4)", "simplified"), ("ROMAN(0)", "zero"),
                  ("ROMAN(4000)", "too large: #VALUE!")],
        "ROUND": [("ROUND(2.5,0)", "half away from zero"), ("ROUND(-2.5,0)", "negative half"),
                  ("ROUND(1234.567,-2)", "negative digits"), ("ROUND(2.675,2)", "decimal half that binary misses"),
                  ('ROUND("x",1)', "text: #VALUE!")],
        "ROUNDDOWN": [("ROUNDDOWN(3.99,0)", "ordinary"), ("ROUNDDOWN(-3.99,1)", "towards zero"),
                      ("ROUNDDOWN(1234,-2)", "negative digits")],
        "ROUNDUP": [("ROUNDUP(3.01,0)", "ordinary"), ("ROUNDUP(-3.01,0)", "away from zero"),
                    ("ROUNDUP(1201,-2)", "negative digits")],
        "SEC": [("SEC(0)", "zero"), ("SEC(PI())", "pi"), ('SEC("x")', "text: #VALUE!")],
        "SERIESSUM": [("SERIESSUM(2,1,1,{1,1,1})", "array constant"), ("SERIESSUM(2,0,1,Data!F1:F3)", "range"),
                      ('SERIESSUM("x",1,1,{1})', "text: #VALUE!")],
        "SIGN": [("SIGN(-3)", "negative"), ("SIGN(0)", "zero"), ("SIGN(Data!B4)", "blank"), ('SIGN("x")', "text: #VALUE!")],
        "SIN": [("SIN(PI()/2)", "ordinary"), ("SIN(0)", "zero"), ("SIN(Data!C1)", "text: #VALUE!")],
        "SINH": [("SINH(1)", "ordinary"), ("SINH(0)", "zero"), ("SINH(1000)", "overflow: #NUM!")],
        "SQRT": [("SQRT(16)", "ordinary"), ("SQRT(0)", "zero"), ("SQRT(-1)", "negative: #NUM!")],
        "SQRTPI": [("SQRTPI(1)", "ordinary"), ("SQRTPI(-1)", "negative: #NUM!")],
        "SUBTOTAL": [("SUBTOTAL(9,Data!A1:A6)", "sum"), ("SUBTOTAL(109,Data!A1:A6)", "sum without hidden rows"),
                     ("SUBTOTAL(1,Data!A1:A6)", "average"), ("SUBTOTAL(2,Data!B1:B6)", "count of numbers"),
                     ("SUBTOTAL(9,Data!E1:E4)", "#N/A propagates"), ("SUBTOTAL(99,Data!A1:A6)", "unknown function: #VALUE!")],
        "SUM": [("SUM(Data!A1:A6)", "range"), ("SUM(Data!B1:B6)", "text, booleans and blanks of a range skipped"),
                ('SUM("4",TRUE,1)', "text and booleans given directly count"), ("SUM(Data!A1:A6,Data!F1:F2)", "two ranges"),
                ("SUM(Data!B4)", "blank"), ("SUM(Data!A:A)", "whole column"), ("SUM({1,2,3})", "array constant"),
                ("SUM(Data!E1:E6)", "#N/A propagates")],
        "SUMIF": [('SUMIF(Data!A1:A6,">15")', "comparison"), ('SUMIF(Data!C1:C6,"<>apple",Data!A1:A6)', "not equal"),
                  ('SUMIF(Data!C1:C6,"*an*",Data!A1:A6)', "wildcard"), ('SUMIF(Data!F1:F6,">=5",Data!H1:H6)', "greater or equal"),
                  ("SUMIF(Data!B1:B6,4,Data!A1:A6)", "number criterion and text that looks like it"),
                  ('SUMIF(Data!C1:C6,"apple")', "sums text: 0")],
        "SUMIFS": [('SUMIFS(Data!A1:A6,Data!F1:F6,">3",Data!F1:F6,"<11")', "two conditions"),
                   ('SUMIFS(Data!A1:A6,Data!C1:C6,"?????")', "wildcard ?"),
                   ('SUMIFS(Data!A1:A6,Data!C1:C3,"apple")', "ranges of different sizes: #VALUE!")],
        "SUMPRODUCT": [("SUMPRODUCT(Data!F1:F6,Data!H1:H6)", "ordinary"), ("SUMPRODUCT(Data!A1:A6,Data!B1:B6)", "text as 0"),
                       ("SUMPRODUCT((Data!F1:F6>4)*Data!A1:A6)", "condition as array"),
                       ("SUMPRODUCT(Data!A1:A6,Data!F1:F3)", "different sizes: #VALUE!")],
        "SUMSQ": [("SUMSQ(3,4)", "ordinary"), ("SUMSQ(Data!B1:B6)", "numbers of a range"), ('SUMSQ("x")', "text: #VALUE!")],
        "SUMX2MY2": [("SUMX2MY2(Data!F1:F3,Data!H1:H3)", "ordinary"), ("SUMX2MY2(Data!F1:F3,Data!F1:F2)", "different sizes")],
        "SUMX2PY2": [("SUMX2PY2(Data!F1:F3,Data!H1:H3)", "ordinary"), ("SUMX2PY2(Data!F1:F3,Data!F1:F2)", "different sizes")],
        "SUMXMY2": [("SUMXMY2(Data!F1:F3,Data!H1:H3)", "ordinary"), ("SUMXMY2(Data!F1:F3,Data!F1:F2)", "different sizes")],
        "TAN": [("TAN(PI()/4)", "ordinary"), ("TAN(0)", "zero"), ('TAN("x")', "text: #VALUE!")],
        "TANH": [("TANH(0.5)", "ordinary"), ("TANH(100)", "saturates"), ('TANH("x")', "text: #VALUE!")],
        "TRUNC": [("TRUNC(-2.7)", "towards zero"), ("TRUNC(3.14159,2)", "digits"), ("TRUNC(1234,-2)", "negative digits")],
    },
    ("STATISTICAL", "Statistical"): {
        "AVEDEV": [("AVEDEV(Data!A1:A6)", "ordinary"), ("AVEDEV(Data!B1:B6)", "numbers of a mixed range"),
                   ("AVEDEV(Data!C1:C3)", "no numbers: error")],
        "AVERAGE": [("AVERAGE(Data!A1:A6)", "ordinary"), ("AVERAGE(Data!B1:B6)", "text, booleans and blanks of a range skipped"),
                    ('AVERAGE(1,"2",TRUE)', "text and booleans given directly count"),
                    ("AVERAGE(Data!C1:C3)", "no numbers: #DIV/0!"), ("AVERAGE(Data!E1:E2)", "#N/A propagates")],
        "AVERAGEA": [("AVERAGEA(Data!B1:B6)", "text as 0, booleans as 0 or 1"), ("AVERAGEA(Data!I1:I4)", "booleans")],
        "AVERAGEIF": [('AVERAGEIF(Data!A1:A6,">0")', "comparison"), ('AVERAGEIF(Data!C1:C6,"<>apple",Data!A1:A6)', "not equal"),
                      ('AVERAGEIF(Data!A1:A6,">100")', "nothing matches: #DIV/0!")],
        "AVERAGEIFS": [('AVERAGEIFS(Data!A1:A6,Data!F1:F6,">=3",Data!H1:H6,"<10")', "two conditions"),
                       ('AVERAGEIFS(Data!A1:A6,Data!C1:C6,"zzz")', "nothing matches: #DIV/0!")],
        "BETA.DIST": [("BETA.DIST(0.4,2,3,TRUE)", "cumulative"), ("BETA.DIST(0.4,2,3,FALSE)", "density"),
                      ("BETA.DIST(2,2,3,TRUE)", "outside the bounds: #NUM!")],
        "BETA.INV": [("BETA.INV(0.5,2,3)", "ordinary"), ("BETA.INV(1.5,2,3)", "probability above 1: #NUM!")],
        "BINOM.DIST": [("BINOM.DIST(3,10,0.5,FALSE)", "mass"), ("BINOM.DIST(3,10,0.5,TRUE)", "cumulative"),
                       ("BINOM.DIST(11,10,0.5,TRUE)", "more successes than trials: #NUM!")],
        "BINOM.INV": [("BINOM.INV(10,0.5,0.5)", "median"), ("BINOM.INV(10,1.5,0.5)", "probability above 1: #NUM!")],
        "CHISQ.DIST": [("CHISQ.DIST(2,3,TRUE)", "cumulative"), ("CHISQ.DIST(2,3,FALSE)", "density"),
                       ("CHISQ.DIST(-1,3,TRUE)", "negative: #NUM!")],
        "CHISQ.DIST.RT": [("CHISQ.DIST.RT(2,3)", "right tail"), ("CHISQ.DIST.RT(2,0)", "no degrees of freedom: #NUM!")],
        "CHISQ.INV": [("CHISQ.INV(0.5,3)", "ordinary"), ("CHISQ.INV(1.5,3)", "probability above 1: #NUM!")],
        "CHISQ.INV.RT": [("CHISQ.INV.RT(0.05,3)", "critical value"), ("CHISQ.INV.RT(0,3)", "probability 0: #NUM!")],
        "CHISQ.TEST": [("CHISQ.TEST(Data!F1:F6,Data!H1:H6)", "ordinary"),
                       ("CHISQ.TEST(Data!F1:F6,Data!H1:H3)", "different sizes: #N/A")],
        "CONFIDENCE.NORM": [("CONFIDENCE.NORM(0.05,2,50)", "ordinary"), ("CONFIDENCE.NORM(0,2,50)", "alpha 0: #NUM!")],
        "CONFIDENCE.T": [("CONFIDENCE.T(0.05,2,50)", "ordinary"), ("CONFIDENCE.T(0.05,2,1)", "one sample: #DIV/0!")],
        "CORREL": [("CORREL(Data!F1:F6,Data!H1:H6)", "ordinary"), ("CORREL(Data!F1:F6,Data!F1:F3)", "different sizes"),
                   ("CORREL(Data!A1,Data!F1)", "one pair: #DIV/0!")],
        "COUNT": [("COUNT(Data!B1:B6)", "numbers of a mixed range"), ('COUNT(1,"2",TRUE,"x")', "arguments given directly"),
                  ("COUNT(Data!E1:E6)", "errors are not counted")],
        "COUNTA": [("COUNTA(Data!B1:B6)", "everything but blanks"), ("COUNTA(Data!E1:E6)", "errors are counted"),
                   ('COUNTA("",1)', "empty text given directly counts")],
        "COUNTBLANK": [("COUNTBLANK(Data!B1:B6)", "one blank"), ("COUNTBLANK(Data!A1:A6)", "none")],
        "COUNTIF": [('COUNTIF(Data!C1:C6,"a*")', "wildcard"), ('COUNTIF(Data!C1:C6,"<>apple")', "not equal"),
                    ('COUNTIF(Data!A1:A6,">=20")', "comparison"), ("COUNTIF(Data!B1:B6,4)", "number and text that looks like it"),
                    ('COUNTIF(Data!B1:B6,"")', "blank"), ("COUNTIF(Data!B1:B6,TRUE)", "boolean"),
                    ('COUNTIF(Data!E1:E6,"#N/A")', "error criterion")],
        "COUNTIFS": [('COUNTIFS(Data!F1:F6,">3",Data!A1:A6,"<50")', "two conditions"),
                     ('COUNTIFS(Data!C1:C6,"*e*",Data!A1:A6,">0")', "wildcard and comparison"),
                     ('COUNTIFS(Data!A1:A6,">0",Data!F1:F2,">0")', "ranges of different sizes: #VALUE!")],
        "COVARIANCE.P": [("COVARIANCE.P(Data!F1:F6,Data!H1:H6)", "ordinary"),
                         ("COVARIANCE.P(Data!F1:F6,Data!H1:H2)", "different sizes")],
        "COVARIANCE.S": [("COVARIANCE.S(Data!F1:F6,Data!H1:H6)", "ordinary"),
                         ("COVARIANCE.S(Data!F1,Data!H1)", "one pair")],
        "DEVSQ": [("DEVSQ(Data!A1:A6)", "ordinary"), ("DEVSQ(Data!B1:B6)", "numbers of a mixed range")],
        "EXPON.DIST": [("EXPON.DIST(0.2,10,TRUE)", "cumulative"), ("EXPON.DIST(0.2,10,FALSE)", "density"),
                       ("EXPON.DIST(0.2,0,TRUE)", "rate 0: #NUM!")],
        "F.DIST": [("F.DIST(15,6,4,TRUE)", "cumulative"), ("F.DIST(15,6,4,FALSE)", "density"),
                   ("F.DIST(-1,6,4,TRUE)", "negative: #NUM!")],
        "F.INV": [("F.INV(0.5,6,4)", "ordinary"), ("F.INV(2,6,4)", "probability above 1: #NUM!")],
        "FISHER": [("FISHER(0.75)", "ordinary"), ("FISHER(1)", "edge: #NUM!")],
        "FISHERINV": [("FISHERINV(0.9729550745)", "inverse of FISHER(0.75)"), ('FISHERINV("x")', "text: #VALUE!")],
        "FORECAST": [("FORECAST(13,Data!H1:H6,Data!F1:F6)", "linear trend"),
                     ("FORECAST(13,Data!H1:H6,Data!F1:F3)", "different sizes"),
                     ("FORECAST(1,Data!H1:H2,{1;1})", "x without variance: #DIV/0!")],
        "FREQUENCY": [("INDEX(FREQUENCY(Data!A1:A6,{25,45}),1)", "first bin"),
                      ("INDEX(FREQUENCY(Data!A1:A6,{25,45}),3)", "above the last bin")],
        "GAMMA.DIST": [("GAMMA.DIST(10,9,2,FALSE)", "density"), ("GAMMA.DIST(10,9,2,TRUE)", "cumulative"),
                       ("GAMMA.DIST(10,0,2,TRUE)", "shape 0: #NUM!")],
        "GAMMA.INV": [("GAMMA.INV(0.068,9,2)", "ordinary"), ("GAMMA.INV(1.1,9,2)", "probability above 1: #NUM!")],
        "GAMMALN": [("GAMMALN(4)", "ln 3!"), ("GAMMALN(0.5)", "half"), ("GAMMALN(0)", "zero: #NUM!")],
        "GEOMEAN": [("GEOMEAN(Data!F1:F6)", "ordinary"), ("GEOMEAN(Data!A1:A6)", "a negative value: #NUM!")],
        "GROWTH": [("GROWTH(Data!H1:H6,Data!F1:F6,13)", "exponential trend"),
                   ("GROWTH(Data!A1:A6,Data!F1:F6,13)", "a negative value: #NUM!")],
        "HARMEAN": [("HARMEAN(Data!F1:F6)", "ordinary"), ("HARMEAN(Data!A1:A6)", "a negative value: #NUM!")],
        "HYPGEOM.DIST": [("HYPGEOM.DIST(1,4,8,20,FALSE)", "mass"), ("HYPGEOM.DIST(1,4,8,20,TRUE)", "cumulative"),
                         ("HYPGEOM.DIST(5,4,8,20,FALSE)", "more successes than draws: #NUM!")],
        "INTERCEPT": [("INTERCEPT(Data!H1:H6,Data!F1:F6)", "ordinary"),
                      ("INTERCEPT(Data!H1:H6,{1;1;1;1;1;1})", "x without variance: #DIV/0!")],
        "KURT": [("KURT(Data!A1:A6)", "ordinary"), ("KURT(1,2,3)", "fewer than four values: #DIV/0!")],
        "LARGE": [("LARGE(Data!A1:A6,2)", "second largest"), ("LARGE(Data!B1:B6,1)", "numbers of a mixed range"),
                  ("LARGE(Data!A1:A6,7)", "k beyond the count: #NUM!")],
        "LINEST": [("INDEX(LINEST(Data!H1:H6,Data!F1:F6),1)", "slope"),
                   ("INDEX(LINEST(Data!H1:H6,Data!F1:F6),2)", "intercept"),
                   ("LINEST(Data!H1:H6,Data!F1:F3)", "different sizes: #REF!")],
        "LOGNORM.DIST": [("LOGNORM.DIST(4,3.5,1.2,TRUE)", "cumulative"), ("LOGNORM.DIST(4,3.5,1.2,FALSE)", "density"),
                         ("LOGNORM.DIST(-4,3.5,1.2,TRUE)", "negative")],
        "MAX": [("MAX(Data!A1:A6)", "ordinary"), ("MAX(Data!B1:B6)", "numbers of a mixed range"),
                ("MAX(Data!C1:C3)", "no numbers: 0"), ('MAX(-1,"3",TRUE)', "arguments given directly"),
                ("MAX(Data!D1:D6)", "dates"), ("MAX(Data!E1:E6)", "#N/A propagates")],
        "MAXA": [("MAXA(Data!I1:I4)", "booleans"), ("MAXA(Data!C1:C3)", "text as 0"), ("MAXA(-1,-2)", "negative")],
        "MEDIAN": [("MEDIAN(Data!A1:A6)", "even count"), ("MEDIAN(Data!F1:F5)", "odd count"),
                   ("MEDIAN(Data!C1:C3)", "no numbers: #NUM!")],
        "MIN": [("MIN(Data!A1:A6)", "ordinary"), ("MIN(Data!B1:B6)", "numbers of a mixed range"),
                ("MIN(Data!C1:C3)", "no numbers: 0"), ('MIN(5,"2")', "text given directly"),
                ("MIN(Data!E1:E6)", "#N/A propagates")],
        "MINA": [("MINA(Data!B1:B6)", "text as 0"), ("MINA(Data!I1:I4)", "booleans"), ("MINA(5,6)", "numbers")],
        "MODE.SNGL": [("MODE.SNGL(1,2,2,3,3)", "first of equally frequent"), ("MODE.SNGL(Data!A1:A6)", "no repeats: #N/A")],
        "NEGBINOM.DIST": [("NEGBINOM.DIST(10,5,0.25,FALSE)", "mass"), ("NEGBINOM.DIST(10,5,0.25,TRUE)", "cumulative"),
                          ("NEGBINOM.DIST(10,5,1.5,TRUE)", "probability above 1: #NUM!")],
        "NORM.DIST": [("NORM.DIST(42,40,1.5,TRUE)", "cumulative"), ("NORM.DIST(42,40,1.5,FALSE)", "density"),
                      ("NORM.DIST(42,40,0,TRUE)", "deviation 0: #NUM!")],
        "NORM.INV": [("NORM.INV(0.908789,40,1.5)", "ordinary"), ("NORM.INV(0,40,1.5)", "probability 0: #NUM!")],
        "NORM.S.DIST": [("NORM.S.DIST(1.333333,TRUE)", "cumulative"), ("NORM.S.DIST(0,FALSE)", "density at 0"),
                        ('NORM.S.DIST("x",TRUE)', "text: #VALUE!")],
        "NORM.S.INV": [("NORM.S.INV(0.908789)", "ordinary"), ("NORM.S.INV(0.5)", "median"), ("NORM.S.INV(1)", "probability 1: #NUM!")],
        "PEARSON": [("PEARSON(Data!F1:F6,Data!H1:H6)", "ordinary"), ("PEARSON(Data!F1:F6,Data!H1:H3)", "different sizes")],
        "PERCENTILE.INC": [("PERCENTILE.INC(Data!A1:A6,0.3)", "interpolated"), ("PERCENTILE.INC(Data!A1:A6,1)", "maximum"),
                           ("PERCENTILE.INC(Data!A1:A6,1.1)", "above 1: #NUM!")],
        "PERCENTRANK.INC": [("PERCENTRANK.INC(Data!A1:A6,30)", "a value of the range"),
                            ("PERCENTRANK.INC(Data!A1:A6,25)", "interpolated"),
                            ("PERCENTRANK.INC(Data!A1:A6,100)", "outside the range: #N/A")],
        "PERMUT": [("PERMUT(10,3)", "ordinary"), ("PERMUT(3,10)", "k > n: #NUM!")],
        "POISSON.DIST": [("POISSON.DIST(2,5,FALSE)", "mass"), ("POISSON.DIST(2,5,TRUE)", "cumulative"),
                         ("POISSON.DIST(-1,5,TRUE)", "negative: #NUM!")],
        "QUARTILE.INC": [("QUARTILE.INC(Data!A1:A6,1)", "first quartile"), ("QUARTILE.INC(Data!A1:A6,0)", "minimum"),
                         ("QUARTILE.INC(Data!A1:A6,5)", "quart 5: #NUM!")],
        "RANK.EQ": [("RANK.EQ(30,Data!A1:A6)", "descending"), ("RANK.EQ(30,Data!A1:A6,1)", "ascending"),
                    ("RANK.EQ(31,Data!A1:A6)", "not in the range")],
        "RSQ": [("RSQ(Data!H1:H6,Data!F1:F6)", "ordinary"), ("RSQ(Data!H1:H6,Data!F1:F3)", "different sizes")],
        "SKEW": [("SKEW(Data!A1:A6)", "ordinary"), ("SKEW(1,2)", "fewer than three values: #DIV/0!")],
        "SLOPE": [("SLOPE(Data!H1:H6,Data!F1:F6)", "ordinary"), ("SLOPE({1,2},{3,3})", "x without variance: #DIV/0!")],
        "SMALL": [("SMALL(Data!A1:A6,1)", "smallest"), ("SMALL(Data!B1:B6,2)", "numbers of a mixed range"),
                  ("SMALL(Data!A1:A6,0)", "k 0: #NUM!")],
        "STANDARDIZE": [("STANDARDIZE(42,40,1.5)", "ordinary"), ("STANDARDIZE(42,40,0)", "deviation 0: #NUM!")],
        "STDEV.P": [("STDEV.P(Data!A1:A6)", "ordinary"), ("STDEV.P(Data!B1:B6)", "numbers of a mixed range"),
                    ("STDEV.P(Data!C1:C3)", "no numbers: #DIV/0!")],
        "STDEV.S": [("STDEV.S(Data!A1:A6)", "ordinary"), ("STDEV.S(5)", "one value: #DIV/0!")],
        "STEYX": [("STEYX(Data!H1:H6,Data!F1:F6)", "ordinary"), ("STEYX({1,2},{3,4})", "two points: #DIV/0!")],
        "T.DIST": [("T.DIST(1.96,10,TRUE)", "cumulative"), ("T.DIST(1.96,10,FALSE)", "density"),
                   ("T.DIST(1.96,0,TRUE)", "no degrees of freedom: #NUM!")],
        "T.INV": [("T.INV(0.975,10)", "ordinary"), ("T.INV(0,10)", "probability 0: #NUM!")],
        "TREND": [("TREND(Data!H1:H6,Data!F1:F6,13)", "linear trend"),
                  ("TREND(Data!H1:H6,Data!F1:F3,13)", "different sizes: #REF!")],
        "VAR.P": [("VAR.P(Data!A1:A6)", "ordinary"), ("VAR.P(Data!C1:C3)", "no numbers: #DIV/0!")],
        "VAR.S": [("VAR.S(Data!A1:A6)", "ordinary"), ("VAR.S(Data!B1:B6)", "numbers of a mixed range"),
                  ("VAR.S(1)", "one value: #DIV/0!")],
    },
    ("INFORMATION", "Information"): {
        "ERROR.TYPE": [("ERROR.TYPE(Data!E1)", "#N/A"), ("ERROR.TYPE(1/0)", "#DIV/0!"), ("ERROR.TYPE(Data!A1)", "no error: #N/A")],
        "ISBLANK": [("ISBLANK(Data!B4)", "blank"), ("ISBLANK(Data!E5)", "zero"), ('ISBLANK("")', "empty text")],
        "ISERR": [("ISERR(Data!E1)", "#N/A is left out"), ("ISERR(Data!E2)", "other errors"), ("ISERR(Data!A1)", "number")],
        "ISERROR": [("ISERROR(Data!E1)", "#N/A"), ("ISERROR(1/0)", "computed error"), ("ISERROR(Data!C1)", "text")],
        "ISEVEN": [("ISEVEN(Data!A1)", "even"), ("ISEVEN(-3.5)", "truncated"), ("ISEVEN(Data!B4)", "blank"),
                   ('ISEVEN("x")', "text: #VALUE!")],
        "ISLOGICAL": [("ISLOGICAL(Data!I1)", "boolean"), ("ISLOGICAL(Data!B2)", "text"), ("ISLOGICAL(1=1)", "comparison")],
        "ISNA": [("ISNA(Data!E1)", "#N/A"), ("ISNA(Data!E2)", "other errors"), ("ISNA(MATCH(99,Data!F1:F6,0))", "failed lookup")],
        "ISNONTEXT": [("ISNONTEXT(Data!B2)", "text that looks like a number"), ("ISNONTEXT(Data!B4)", "blank"),
                      ("ISNONTEXT(Data!E1)", "error")],
        "ISNUMBER": [("ISNUMBER(Data!A1)", "number"), ("ISNUMBER(Data!B2)", "text that looks like a number"),
                     ("ISNUMBER(Data!D1)", "date"), ("ISNUMBER(Data!I1)", "boolean")],
        "ISODD": [("ISODD(Data!F2)", "odd"), ("ISODD(2.9)", "truncated"), ("ISODD(Data!C1)", "text: #VALUE!")],
        "ISTEXT": [("ISTEXT(Data!C5)", "Unicode text"), ("ISTEXT(Data!A1)", "number"), ("ISTEXT(Data!B4)", "blank")],
        "N": [("N(Data!A1)", "number"), ("N(Data!C1)", "text"), ("N(Data!I1)", "boolean"), ("N(Data!D1)", "date"),
              ("N(Data!E1)", "error propagates")],
        "NA": [("NA()", "the error"), ("ISNA(NA())", "recognised")],
    },
    ("COMPATIBILITY", "Compatibility"): {
        "BINOMDIST": [("BINOMDIST(3,10,0.5,FALSE)", "mass"), ("BINOMDIST(11,10,0.5,FALSE)", "more successes than trials: #NUM!")],
        "CHIDIST": [("CHIDIST(2,3)", "right tail"), ("CHIDIST(-1,3)", "negative")],
        "CHIINV": [("CHIINV(0.05,3)", "critical value"), ("CHIINV(1.5,3)", "probability above 1: #NUM!")],
        "CONFIDENCE": [("CONFIDENCE(0.05,2,50)", "ordinary"), ("CONFIDENCE(0.05,0,50)", "deviation 0: #NUM!")],
        "COVAR": [("COVAR(Data!F1:F6,Data!H1:H6)", "ordinary"), ("COVAR(Data!F1:F6,Data!H1:H2)", "different sizes")],
        "EXPONDIST": [("EXPONDIST(0.2,10,TRUE)", "cumulative"), ("EXPONDIST(-1,10,TRUE)", "negative: #NUM!")],
        "FDIST": [("FDIST(15,6,4)", "right tail"), ("FDIST(-1,6,4)", "negative: #NUM!")],
        "FINV": [("FINV(0.01,6,4)", "critical value"), ("FINV(0,6,4)", "probability 0: #NUM!")],
        "LOGNORMDIST": [("LOGNORMDIST(4,3.5,1.2)", "cumulative"), ("LOGNORMDIST(4,3.5,0)", "deviation 0: #NUM!")],
        "MODE": [("MODE(1,2,2,3,3)", "first of equally frequent"), ("MODE(Data!A1:A6)", "no repeats: #N/A")],
        "NORMDIST": [("NORMDIST(42,40,1.5,TRUE)", "cumulative"), ("NORMDIST(42,40,-1,TRUE)", "negative deviation: #NUM!")],
        "NORMINV": [("NORMINV(0.908789,40,1.5)", "ordinary"), ("NORMINV(1,40,1.5)", "probability 1: #NUM!")],
        "NORMSDIST": [("NORMSDIST(1.333333)", "ordinary"), ('NORMSDIST("x")', "text: #VALUE!")],
        "NORMSINV": [("NORMSINV(0.908789)", "ordinary"), ("NORMSINV(0)", "probability 0: #NUM!")],
        "PERCENTILE": [("PERCENTILE(Data!A1:A6,0.3)", "interpolated"), ("PERCENTILE(Data!A1:A6,-0.1)", "negative: #NUM!")],
        "PERCENTRANK": [("PERCENTRANK(Data!A1:A6,25)", "interpolated"), ("PERCENTRANK(Data!A1:A6,30,1)", "one digit"),
                        ("PERCENTRANK(Data!A1:A6,100)", "outside the range: #N/A")],
        "POISSON": [("POISSON(2,5,FALSE)", "mass"), ("POISSON(2,-5,TRUE)", "negative mean: #NUM!")],
        "QUARTILE": [("QUARTILE(Data!A1:A6,3)", "third quartile"), ("QUARTILE(Data!A1:A6,-1)", "negative: #NUM!")],
        "RANK": [("RANK(30,Data!A1:A6)", "descending"), ("RANK(-5,Data!A1:A6,1)", "ascending"),
                 ("RANK(31,Data!A1:A6)", "not in the range")],
        "STDEV": [("STDEV(Data!A1:A6)", "ordinary"), ("STDEV(Data!B1:B6)", "numbers of a mixed range"), ("STDEV(5)", "one value: #DIV/0!")],
        "STDEVP": [("STDEVP(Data!A1:A6)", "ordinary"), ("STDEVP(Data!C1:C3)", "no numbers: #DIV/0!")],
        "TDIST": [("TDIST(1.96,10,2)", "two tails"), ("TDIST(-1,10,2)", "negative: #NUM!")],
        "TINV": [("TINV(0.05,10)", "two-tailed critical value"), ("TINV(0,10)", "probability 0: #NUM!")],
        "VAR": [("VAR(Data!A1:A6)", "ordinary"), ("VAR(1)", "one value: #DIV/0!")],
        "VARP": [("VARP(Data!A1:A6)", "ordinary"), ("VARP(Data!C1:C3)", "no numbers: #DIV/0!")],
    },
}

# How many functions each category holds, as spreadsheet programs list their most used ones.
CATEGORY_SIZES = {"FINANCIAL": 7, "LOGICAL": 9, "TEXT": 23, "DATE": 24, "LOOKUP": 16, "MATH": 69,
                  "STATISTICAL": 75, "INFORMATION": 13, "COMPATIBILITY": 25}

# Functions newer than the xlsx format's first version are stored with the prefix "_xlfn.";
# without it the programs that read the file do not know them. The names with a dot are
# all newer but these; LibreOffice reads the *.INTL ones only without the prefix.
NEWER_FUNCTIONS = {"IFNA", "XOR", "DAYS", "ISOWEEKNUM", "ACOT", "ACOTH",
                   "ARABIC", "BASE", "COMBINA", "COT", "CSC", "DECIMAL", "SEC"}
OLDER_DOTTED_FUNCTIONS = {"ERROR.TYPE", "NETWORKDAYS.INTL", "WORKDAY.INTL"}


def StoredFormula(formula):
    def prefix(match):
        name = match.group(1)
        newer = name in NEWER_FUNCTIONS or ("." in name and name not in OLDER_DOTTED_FUNCTIONS)
        return ("_xlfn." if newer else "") + name + "("
    # Names before "(" outside string literals.
    parts = formula.split('"')
    parts[::2] = [re.sub(r"\b([A-Z][A-Z0-9.]*)\(", prefix, part) for part in parts[::2]]
    return '"'.join(parts)


# ---- Where the references disagree -------------------------------------------------------
# (the reference we follow, why, the case ids). Where they differ, spreadsheet programs
# document one behaviour; we follow the reference that has it.
CHOICES = [
    ("Gnumeric", "invalid numeric arguments give #NUM! (LibreOffice writes #VALUE!, #N/A or a number)",
     "DATE/DATE/7 DATE/TIME/4 DATE/WEEKDAY/5 DATE/YEARFRAC/4 MATH/ACOSH/3 MATH/ACOTH/3 MATH/ATANH/3 MATH/BASE/4 "
     "MATH/CEILING/5 MATH/COMBIN/4 MATH/COMBINA/3 MATH/DECIMAL/3 MATH/FACT/4 MATH/FACTDOUBLE/3 MATH/FLOOR/4 "
     "MATH/GCD/4 MATH/LCM/4 MATH/LN/2 MATH/LN/3 MATH/LOG/3 MATH/LOG10/3 MATH/MINVERSE/2 MATH/MULTINOMIAL/3 "
     "MATH/RANDBETWEEN/3 MATH/SQRT/3 MATH/SQRTPI/2 STATISTICAL/BETA.DIST/3 STATISTICAL/BETA.INV/2 "
     "STATISTICAL/BINOM.DIST/3 STATISTICAL/BINOM.INV/2 STATISTICAL/CHISQ.DIST.RT/2 STATISTICAL/CHISQ.INV/2 "
     "STATISTICAL/CHISQ.INV.RT/2 STATISTICAL/CONFIDENCE.NORM/2 STATISTICAL/EXPON.DIST/3 STATISTICAL/F.INV/2 "
     "STATISTICAL/FISHER/2 STATISTICAL/GAMMA.DIST/3 STATISTICAL/GAMMA.INV/2 STATISTICAL/GAMMALN/3 "
     "STATISTICAL/GEOMEAN/2 STATISTICAL/GROWTH/2 STATISTICAL/HARMEAN/2 STATISTICAL/LARGE/3 STATISTICAL/MEDIAN/3 "
     "STATISTICAL/NEGBINOM.DIST/3 STATISTICAL/NORM.DIST/3 STATISTICAL/NORM.INV/2 STATISTICAL/NORM.S.INV/3 "
     "STATISTICAL/PERCENTILE.INC/3 STATISTICAL/PERMUT/2 STATISTICAL/POISSON.DIST/3 STATISTICAL/QUARTILE.INC/3 "
     "STATISTICAL/SMALL/3 STATISTICAL/STANDARDIZE/2 STATISTICAL/T.INV/2 COMPATIBILITY/BINOMDIST/2 "
     "COMPATIBILITY/CHIINV/2 COMPATIBILITY/CONFIDENCE/2 COMPATIBILITY/FDIST/2 COMPATIBILITY/FINV/2 "
     "COMPATIBILITY/LOGNORMDIST/2 COMPATIBILITY/NORMDIST/2 COMPATIBILITY/NORMINV/2 COMPATIBILITY/NORMSINV/2 "
     "COMPATIBILITY/PERCENTILE/2 COMPATIBILITY/POISSON/2 COMPATIBILITY/QUARTILE/2 COMPATIBILITY/TDIST/2 "
     "COMPATIBILITY/TINV/2 COMPATIBILITY/EXPONDIST/2 DATE/EOMONTH/4 DATE/YEAR/4 FINANCIAL/IRR/3 FINANCIAL/RATE/3 "
     "MATH/MROUND/4 MATH/POWER/3 MATH/POWER/4"),
    ("Gnumeric", "a value not found in a range is #N/A, a row, column or size outside one #REF!",
     "STATISTICAL/MODE.SNGL/2 STATISTICAL/PERCENTRANK.INC/3 STATISTICAL/CHISQ.TEST/2 COMPATIBILITY/MODE/2 "
     "COMPATIBILITY/PERCENTRANK/3 LOOKUP/HLOOKUP/4 LOOKUP/VLOOKUP/6 LOOKUP/INDEX/5 LOOKUP/OFFSET/3 "
     "STATISTICAL/LINEST/3 STATISTICAL/TREND/2"),
    ("Gnumeric", "division by zero is #DIV/0!",
     "FINANCIAL/NPV/4 MATH/ATAN2/4 MATH/FLOOR/5 MATH/POWER/5 MATH/QUOTIENT/3"),
    ("Gnumeric", "a boolean in a cell is no number: functions of numbers skip it in a range "
     "(LibreOffice stores booleans as the numbers 0 and 1)",
     "FINANCIAL/NPV/3 MATH/SUBTOTAL/4 MATH/SUM/2 MATH/SUMPRODUCT/2 MATH/SUMSQ/2 STATISTICAL/AVEDEV/2 "
     "STATISTICAL/AVERAGE/2 STATISTICAL/COUNT/1 STATISTICAL/DEVSQ/2 STATISTICAL/MIN/2 STATISTICAL/SMALL/2 "
     "STATISTICAL/STDEV.P/2 STATISTICAL/VAR.S/2 COMPATIBILITY/STDEV/2 INFORMATION/ISNUMBER/4 "
     "STATISTICAL/MAXA/1 STATISTICAL/MINA/2"),
    ("Gnumeric", "booleans become the text TRUE and FALSE",
     "TEXT/CONCATENATE/1 TEXT/LEFT/5 TEXT/LOWER/3"),
    ("Gnumeric", "criteria compare text that looks like a number as that number",
     "MATH/SUMIF/5 STATISTICAL/COUNTIF/4"),
    ("Gnumeric", "CHAR and CODE take codes 1 to 255 and a character: #VALUE! otherwise",
     "TEXT/CHAR/3 TEXT/CODE/3"),
    ("Gnumeric", "empty text is found at the start position", "TEXT/FIND/3"),
    ("Gnumeric", "negative currency in parentheses, as the en-US currency format writes it", "TEXT/DOLLAR/2"),
    ("Gnumeric", "return type 2 counts weeks from the week of 1 January, starting on Mondays", "DATE/WEEKNUM/2"),
    ("Gnumeric", "a blank cell is 0, which is even", "INFORMATION/ISEVEN/3"),
    ("LibreOffice", "text where a boolean or number is needed is #VALUE!",
     "LOGICAL/IF/5 MATH/ARABIC/4 MATH/MDETERM/4 MATH/SUMSQ/3 INFORMATION/ISODD/3"),
    ("LibreOffice", "T of a number is empty text (Gnumeric writes no value)", "TEXT/T/2"),
    ("LibreOffice", "the 1900 date system has a 29 February 1900, serial 60, and counts weekdays from "
     "Sunday 1 January 1900", "DATE/MONTH/2 DATE/YEAR/2 DATE/WEEKDAY/4"),
    ("LibreOffice", "US method: the last day of February counts as the 30th", "DATE/DAYS360/2"),
    ("LibreOffice", "working days backwards are negative", "DATE/NETWORKDAYS/3"),
    ("LibreOffice", "column 0 makes INDEX return the whole column", "LOOKUP/INDEX/3"),
    ("LibreOffice", "ACOT returns angles between 0 and pi", "MATH/ACOT/3"),
    ("LibreOffice", "negative numbers with a positive step round towards zero (CEILING) or away from it (FLOOR)",
     "MATH/CEILING/4 MATH/FLOOR/3"),
    ("LibreOffice", "results beyond the largest number are #NUM!", "MATH/COSH/3 MATH/EXP/3 MATH/SINH/3"),
    ("LibreOffice", "FACT truncates its argument", "MATH/FACT/3"),
    ("LibreOffice", "LCM with a zero is 0", "MATH/LCM/2"),
    ("LibreOffice", "MROUND rounds to the nearest multiple, 1.3 to 1.4", "MATH/MROUND/2"),
    ("LibreOffice", "SUBTOTAL 109 sums like 9 when no row is hidden; an unknown function number is #VALUE!",
     "MATH/SUBTOTAL/2 MATH/SUBTOTAL/6"),
    ("LibreOffice", "numbers given directly are counted, text that looks like a number and booleans too",
     "STATISTICAL/COUNT/2"),
    ("LibreOffice", "criteria match error values by their code", "STATISTICAL/COUNTIF/7"),
    ("LibreOffice", "regressions on x values without variance are #DIV/0!",
     "STATISTICAL/FORECAST/3 STATISTICAL/INTERCEPT/2 STATISTICAL/SLOPE/2 STATISTICAL/CORREL/3"),
    ("LibreOffice", "INDEX with one number on a one-row array takes that column", "STATISTICAL/LINEST/2"),
    ("LibreOffice", "Gnumeric 1.12 does not know the function in xlsx files",
     "STATISTICAL/NORM.S.DIST/1 STATISTICAL/NORM.S.DIST/2 STATISTICAL/NORM.S.DIST/3 STATISTICAL/T.DIST/1 "
     "STATISTICAL/T.DIST/2 DATE/NETWORKDAYS.INTL/1 DATE/NETWORKDAYS.INTL/2 "
     "DATE/NETWORKDAYS.INTL/3 DATE/WORKDAY.INTL/1 DATE/WORKDAY.INTL/2 DATE/WORKDAY.INTL/3"),
]

# Where neither reference has the behaviour spreadsheet programs document: case id -> (the
# result, why).
DOCUMENTED = {
    "MATH/SUM/3": ("number:6.0", "text that looks like a number and booleans given directly count"),
    "STATISTICAL/AVERAGE/3": ("number:1.3333333333333333", "text that looks like a number and booleans given directly count"),
    "STATISTICAL/MAX/4": ("number:3.0", "text that looks like a number and booleans given directly count"),
    "STATISTICAL/MIN/4": ("number:2.0", "text that looks like a number given directly counts"),
    "DATE/DAY/2": ("number:29.0", "serial 60 is 29 February 1900 in the 1900 date system"),
    "DATE/DAY/5": ("error:#NUM!", "negative serials are no dates"),
    "MATH/LOG/4": ("error:#DIV/0!", "the logarithm of base 1 divides by ln(1) = 0"),
    "MATH/BASE/3": ("error:#NUM!", "negative numbers are outside BASE's domain"),
    "MATH/FACT/5": ("error:#NUM!", "171! is beyond the largest number"),
    "STATISTICAL/CHISQ.DIST/3": ("error:#NUM!", "negative x is outside the distribution's domain"),
    "STATISTICAL/F.DIST/3": ("error:#NUM!", "negative x is outside the distribution's domain"),
    "STATISTICAL/HYPGEOM.DIST/3": ("error:#NUM!", "more successes than draws"),
    "STATISTICAL/STEYX/2": ("error:#DIV/0!", "fewer than three points"),
    "DATE/NETWORKDAYS.INTL/4": ("error:#NUM!", "a weekend number outside the table"),
    "STATISTICAL/T.DIST/3": ("error:#NUM!", "invalid numeric arguments give #NUM!"),
}

REFERENCES = ("LibreOffice", "Gnumeric")


def CaseRows():
    """(id, category, function, formula, note) in the order of CASES."""
    for (category_id, category), functions in CASES.items():
        assert len(functions) == CATEGORY_SIZES[category_id], (category_id, len(functions))
        for function, cases in functions.items():
            for number, (formula, note) in enumerate(cases, 1):
                yield f"{category_id}/{function}/{number}", category, function, formula, note


def WriteCases(path):
    book = openpyxl.Workbook()
    data = book.active
    data.title = "Data"
    for column, values in DATA_COLUMNS.items():
        for row, value in enumerate(values, 1):
            if value is not None:
                data[f"{column}{row}"] = value
                if column == "D":
                    data[f"{column}{row}"].number_format = DATE_FORMAT
    for row, values in DATA_ROWS.items():
        for offset, value in enumerate(values):
            data.cell(row=row, column=6 + offset, value=value)
    cases = book.create_sheet("Cases")
    cases.append(["id", "category", "function", "formula", "note"])
    for case_id, category, function, formula, note in CaseRows():
        cases.append([case_id, category, function, "=" + StoredFormula(formula), note])
    book.security = None   # else an empty workbookProtection, which Gnumeric complains about
    book.save(path)


def Recalculate(cases, folder):
    """The workbook recalculated by each reference, as xlsx files in `folder`."""
    profile = os.path.join(folder, "profile")
    os.makedirs(os.path.join(profile, "user"))
    # Recalculate every formula of an xlsx file on load, not only those without a value.
    with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as settings:
        settings.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                       '<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
                       'xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                       'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
                       '<item oor:path="/org.openoffice.Office.Calc/Formula/Load">'
                       '<prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>\n'
                       '</oor:items>\n')
    environment = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    libreoffice = os.path.join(folder, "libreoffice")
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "xlsx",
                    "--outdir", libreoffice, cases], check=True, env=environment, capture_output=True)
    gnumeric = os.path.join(folder, "gnumeric.xlsx")
    subprocess.run(["ssconvert", "--recalc", cases, gnumeric], check=True, env=environment, capture_output=True)
    return {"LibreOffice": os.path.join(libreoffice, os.path.basename(cases)), "Gnumeric": gnumeric}


# ---- Reading results back -----------------------------------------------------------------
# Values are written "type:value": "number:2.5", "text:apple", "boolean:TRUE", "error:#N/A".
# The cells are read from the file's XML, as written: openpyxl would turn numbers with a date
# format into dates, and serials around the 1900 system's 29 February do not come back.

def SheetCells(xlsx, sheet_name):
    import xml.etree.ElementTree as ElementTree
    import zipfile
    main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    relationship = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"
    with zipfile.ZipFile(xlsx) as archive:
        def xml(name):
            return ElementTree.fromstring(archive.read(name))
        shared = []
        if "xl/sharedStrings.xml" in archive.namelist():
            shared = ["".join(t.text or "" for t in item.iter(main + "t"))
                      for item in xml("xl/sharedStrings.xml").iter(main + "si")]
        targets = {r.get("Id"): r.get("Target") for r in xml("xl/_rels/workbook.xml.rels")}
        sheet = next(s for s in xml("xl/workbook.xml").iter(main + "sheet") if s.get("name") == sheet_name)
        target = targets[sheet.get(relationship)].lstrip("/")
        part = xml(target if target.startswith("xl/") else "xl/" + target)
    cells = {}
    for cell in part.iter(main + "c"):
        kind, v = cell.get("t", "n"), cell.find(main + "v")
        text = v.text or "" if v is not None else None
        if kind == "s":
            value = "text:" + shared[int(text)]
        elif kind == "inlineStr":
            value = "text:" + "".join(t.text or "" for t in cell.iter(main + "t"))
        elif kind == "str":
            value = "text:" + (text or "")
        elif kind == "b":
            value = "boolean:" + ("TRUE" if text == "1" else "FALSE")
        elif kind == "e":
            value = "error:" + text
        elif text is None:
            value = "empty:"
        else:
            value = "number:" + repr(float(text))
        cells[cell.get("r")] = value
    return cells


def Results(xlsx):
    """Case id -> result, from the sheet "Cases" of `xlsx`."""
    cells = SheetCells(xlsx, "Cases")
    results = {}
    row = 2   # after the header
    while f"A{row}" in cells:
        results[cells[f"A{row}"].partition(":")[2]] = cells.get(f"D{row}", "empty:")
        row += 1
    return results


def Agree(first, second):
    kind, _, a = first.partition(":")
    other_kind, _, b = second.partition(":")
    if kind == other_kind == "number":
        return math.isclose(float(a), float(b), rel_tol=1e-9)
    return first == second


def Escaped(text):
    """A field of reference.tsv: backslash, tab and control characters escaped."""
    return "".join("\\\\" if c == "\\" else f"\\x{ord(c):02x}" if ord(c) < 0x20 else c for c in text)


def main():
    cases = os.path.join(HERE, "cases.xlsx")
    WriteCases(cases)
    with tempfile.TemporaryDirectory() as folder:
        results = {name: Results(path) for name, path in Recalculate(cases, folder).items()}
    choices = {case_id: (followed, reason) for followed, reason, ids in CHOICES for case_id in ids.split()}
    undecided = []
    rows = [["id", "formula", "libreoffice", "gnumeric", "expected", "followed"]]
    for case_id, _, _, formula, _ in CaseRows():
        found = [results[name].get(case_id, "empty:") for name in REFERENCES]
        if Agree(*found):
            expected, followed = found[0], "both"
        elif case_id in choices:
            followed, reason = choices[case_id]
            expected = found[REFERENCES.index(followed)]
            followed = f"{followed}: {reason}"
        elif case_id in DOCUMENTED:
            expected, reason = DOCUMENTED[case_id]
            followed = f"neither: {reason}"
        else:
            undecided.append(f"{case_id}\t{formula}\t{found[0]}\t{found[1]}")
            continue
        rows.append([case_id, formula, *found, expected, followed])
    decided = {row[0] for row in rows if row[-1] != "both"}
    for case_id in [*choices, *DOCUMENTED]:
        if case_id not in decided:
            undecided.append(f"{case_id}: a choice for a case that does not exist or where they agree")
    if undecided:
        sys.exit("Disagreements without a choice in CHOICES:\n" + "\n".join(undecided))
    with open(os.path.join(HERE, "reference.tsv"), "w", encoding="utf-8", newline="\n") as tsv:
        for row in rows:
            tsv.write("\t".join(Escaped(field) for field in row) + "\n")


if __name__ == "__main__":
    main()
