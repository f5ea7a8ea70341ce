#!/usr/bin/env python3
# Prints the tables of src/platform/charset.cpp: the upper half of each 8-bit set as glibc's
# iconv reads it, and the comparison-key folds from Python's unicodedata. CP437's table is
# the screen's own (src/platform/cp437.cpp), which the tests check against iconv too.
import subprocess, sys
sets = [("Cp850","CP850"),("Cp852","CP852"),("Cp866","CP866"),("Koi8R","KOI8-R"),("Koi8U","KOI8-U"),
        ("Iso8859_1","ISO-8859-1"),("Iso8859_2","ISO-8859-2"),("Iso8859_5","ISO-8859-5"),("Iso8859_15","ISO-8859-15"),
        ("Cp1250","CP1250"),("Cp1251","CP1251"),("Cp1252","CP1252")]
out=[]
for name, ic in sets:
    vals=[]
    for b in range(256):
        if b < 0x80:
            r = subprocess.run(["iconv","-f",ic,"-t","UTF-32BE"],input=bytes([b]),capture_output=True)
            assert r.returncode==0 and int.from_bytes(r.stdout,'big')==b, (name,b)
            continue
        r = subprocess.run(["iconv","-f",ic,"-t","UTF-32BE"],input=bytes([b]),capture_output=True)
        if r.returncode!=0 or len(r.stdout)!=4: vals.append(0)
        else:
            v=int.from_bytes(r.stdout,'big'); assert v<0x10000 and v!=0; vals.append(v)
    rows=[]
    for i in range(0,128,8):
        rows.append("    "+", ".join("0x%04X"%v for v in vals[i:i+8])+",")
    out.append("// %s, bytes 80h-FFh; 0 where the set leaves a byte undefined.\nconstexpr std::array<char16_t, 128> %sHigh = {\n%s\n};\n" % (ic, name, "\n".join(rows)))
print("\n".join(out))
import unicodedata as ud
special = {'ß':'SS','ẞ':'SS','æ':'AE','Æ':'AE','œ':'OE','Œ':'OE','ø':'O','Ø':'O','ł':'L','Ł':'L','đ':'D','Đ':'D','ħ':'H','Ħ':'H','ı':'I','Ё':'Е','ё':'Е','ŀ':'L','Ŀ':'L','ŧ':'T','Ŧ':'T','ƒ':'F'}
rows=[]
ranges=[(0xA0,0x24F),(0x370,0x3FF),(0x400,0x4FF),(0x1E00,0x1EFF)]
for lo,hi in ranges:
  for cp in range(lo,hi+1):
    c=chr(cp)
    try: ud.name(c)
    except ValueError: continue
    cat=ud.category(c)
    if c in special: k=special[c]
    elif cat.startswith('L'):
      if cp < 0x370 or 0x1E00<=cp<=0x1EFF:
        base=ud.normalize('NFD',c)[0]
        if base.isascii() and base.isalpha(): k=base.upper()
        else:
          u=c.upper(); k=u if len(u)==1 else c
      else:
        if 0x370<=cp<=0x3FF:
          base=ud.normalize('NFD',c)[0]; u=base.upper()
        else:
          u=c.upper()
        k=u if len(u)==1 else c
    elif cat=='Nd': k=c
    else: continue
    if k==c and not cat.startswith('L'): continue
    rows.append((cp,k))
print("// (character, its key: one or two characters), sorted; letters of the Latin, Greek and\n// Cyrillic blocks. Generated with Python's unicodedata.")
print("constexpr std::array<KeyFold, %d> KeyFolds = {{" % len(rows))
line=[]
for cp,k in rows:
  a=ord(k[0]); b=ord(k[1]) if len(k)>1 else 0
  line.append("{0x%04X, 0x%04X, 0x%04X}"%(cp,a,b))
for i in range(0,len(line),4): print("    "+", ".join(line[i:i+4])+",")
print("}};")
