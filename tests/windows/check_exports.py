#!/usr/bin/env python3
"""Checks that a DLL exports what its public header declares, and nothing else.

usage: check_exports.py DLL HEADER MACRO [INCLUDE_DIR]

The header's declarations come from clang's syntax tree: every member of the
classes marked with MACRO and every function marked with it. The DLL's
names come from its PE export table, demangled with c++filt. Both sides are
compared by qualified name (overloads by name); the compiler's own entries
for an exported class (vtable, typeinfo, implicit copy and destruction) are
allowed."""
import json
import re
import struct
import subprocess
import sys


def pe_exports(path):
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit(path + ": not a PE file")
    sections_count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    export_rva, _ = struct.unpack_from("<II", data, directories)
    sections = []
    at = optional + optional_size
    for i in range(sections_count):
        _, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", data, at + 40 * i)
        sections.append((vaddr, max(vsize, rsize), raw))

    def offset(rva):
        for vaddr, size, raw in sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raw
        raise SystemExit("address outside the sections")

    if export_rva == 0:
        return []
    d = offset(export_rva)
    count, names_rva = struct.unpack_from("<I", data, d + 24)[0], struct.unpack_from("<I", data, d + 32)[0]
    names = []
    for i in range(count):
        name_rva = struct.unpack_from("<I", data, offset(names_rva) + 4 * i)[0]
        o = offset(name_rva)
        names.append(data[o:data.index(b"\0", o)].decode())
    return names


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True).stdout
    return out.splitlines()


def declared(header, macro, include):
    source = '#include "%s"\n' % header
    ast = subprocess.run(["clang++", "-std=c++17", "-fsyntax-only", "-I", include, "-x", "c++", "-",
                          "-Xclang", "-ast-dump=json"],
                         input=source, capture_output=True, text=True, check=True).stdout
    tree = json.loads(ast)
    text = open(header).read()
    marked_classes = set(re.findall(r"class\s+%s\s+(\w+)" % macro, text))
    marked_functions = set(re.findall(r"%s\s+[\w\s\*]+?\b(\w+)\s*\(" % macro, text))
    names, classes, inline = set(), set(), set()

    def walk(node, scope):
        kind = node.get("kind")
        name = node.get("name")
        if kind == "NamespaceDecl":
            for child in node.get("inner", []):
                walk(child, scope + [name])
            return
        if kind == "LinkageSpecDecl":
            for child in node.get("inner", []):
                walk(child, scope)
            return
        if kind == "CXXRecordDecl" and name in marked_classes and node.get("completeDefinition"):
            qualified = "::".join(scope + [name])
            classes.add(qualified)
            for child in node.get("inner", []):
                if child.get("isImplicit"):
                    continue
                if child.get("kind") in ("CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl"):
                    if child.get("explicitlyDeleted"):
                        continue
                    # A body in the header is compiled where it is used:
                    # the library may or may not export it.
                    body = any(c.get("kind") == "CompoundStmt" for c in child.get("inner", []))
                    (inline if body else names).add(qualified + "::" + child["name"])
                elif child.get("kind") == "VarDecl" and child.get("storageClass") == "static":
                    names.add(qualified + "::" + child["name"])
            return
        if kind == "FunctionDecl" and name in marked_functions:
            names.add("::".join(scope + [name]))

    for node in tree.get("inner", []):
        walk(node, [])
    return names, classes, inline


def qualified_name(demangled):
    # "ns::C::f(int) const" -> "ns::C::f"; C names stay as they are.
    op = demangled.find("operator")
    if op >= 0:
        return demangled[:demangled.index("(", op + 8 + 1)].strip()
    depth, cut = 0, len(demangled)
    for i, c in enumerate(demangled):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            cut = i
            break
    return demangled[:cut].strip()


def main():
    dll, header, macro = sys.argv[1:4]
    include = sys.argv[4] if len(sys.argv) > 4 else "."
    want, classes, inline = declared(header, macro, include)
    exported = set()
    extra = []
    for raw, shown in zip(*(lambda n: (n, demangle(n)))(pe_exports(dll))):
        special = re.match(r"(vtable|typeinfo|typeinfo name) for (.+)$", shown)
        if special:
            if special.group(2) not in classes:
                extra.append(shown)
            continue
        name = qualified_name(shown)
        if name in want:
            exported.add(name)
            continue
        if name in inline:
            continue
        owner, _, member = name.rpartition("::")
        implicit = owner in classes and member in (owner.rpartition("::")[2], "~" + owner.rpartition("::")[2],
                                                   "operator=")
        if not implicit:
            extra.append(shown)
    missing = sorted(want - exported)
    for m in missing:
        print("declared but not exported: " + m)
    for e in sorted(extra):
        print("exported but not declared: " + e)
    print("%s: %d declared names, %d exports" % (dll, len(want), len(pe_exports(dll))))
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
