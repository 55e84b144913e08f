#!/usr/bin/env python3
"""Checks what each folder of the client includes.

A folder's place says which library its files are in and whom they may
call: the toolkit-free libraries (data/, */model/, video/avi/) include no
toolkit header and no window code; the windows include the models and the
windows below them, never a window folder beside or above them; GTK, cairo
and pango are included in widgets only. The rules
are the layout table of the README. Usage: include_rules.py CLIENT_DIR
"""
import os
import re
import sys

# The client folders each folder may include besides itself.
MAY_INCLUDE = {
    'data': [],
    'frames/model': ['data'],
    'app/model': ['data', 'frames/model'],
    'video/model': ['data', 'app/model'],
    'video/avi': ['data', 'video/model'],
    'trends/model': ['data', 'frames/model', 'app/model', 'video/model'],
    'tables/model': ['data', 'frames/model', 'app/model', 'video/model'],
    'archive/model': ['data', 'app/model'],
    'widgets': ['data', 'app/model'],
    'video': ['data', 'app/model', 'video/model', 'video/avi', 'widgets'],
    'frames': ['data', 'frames/model', 'widgets'],
    'archive': ['data', 'app/model', 'archive/model', 'widgets'],
    'tables': ['data', 'frames/model', 'app/model', 'video/model', 'tables/model', 'widgets', 'video', 'frames'],
    'trends': ['data', 'frames/model', 'app/model', 'video/model', 'trends/model', 'widgets', 'video', 'frames'],
}
# The application's windows hold everything together.
MAY_INCLUDE['app'] = sorted(set(MAY_INCLUDE) - {'app'})

TOOLKIT_FREE = {'data', 'video/avi'} | {f for f in MAY_INCLUDE if f.endswith('/model')}
TOOLKIT = re.compile(r'^(wx|gtk|gdk|glib|gio|cairo|pango)[/.-]')
# GTK itself, cairo and pango: the toolkit's seam, in widgets only.
BELOW_TOOLKIT = re.compile(r'^(gtk|gdk|glib|gio|cairo|pango)[/.-]')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The rule folder of a client path such as "trends/model/x.h"."""
    parts = path.split('/')[:-1]
    for n in (2, 1):
        f = '/'.join(parts[:n])
        if len(parts) >= n and f in MAY_INCLUDE:
            return f
    return None


def check(client):
    faults = []
    for dirpath, _, files in os.walk(client):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, client).replace(os.sep, '/')
            folder = folder_of(rel)
            if folder is None:
                faults.append(f'{rel}: in no folder of the rules')
                continue
            allowed = set(MAY_INCLUDE[folder]) | {folder}
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = f'{rel}:{number}'
                    if kind == '<':
                        if folder in TOOLKIT_FREE and TOOLKIT.match(target):
                            faults.append(f'{where}: {folder} links no toolkit, includes <{target}>')
                        elif folder != 'widgets' and BELOW_TOOLKIT.match(target):
                            faults.append(f'{where}: only widgets includes <{target}>')
                        continue
                    target_folder = folder_of(target)
                    if target_folder is None:
                        continue  # the libraries below the client: platform, dvrdb, Arcvo
                    if target_folder not in allowed:
                        faults.append(f'{where}: {folder} may not include {target_folder} ("{target}")')
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    print(f'{len(faults)} include(s) against the rules')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
