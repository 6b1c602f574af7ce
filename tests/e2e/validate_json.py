#!/usr/bin/python3
"""Validates the JSON document on standard input against the schema named by
the first argument. Prints each error with where it is; exit 1 when there is
any, 2 when the input is no JSON."""
import json
import sys

import jsonschema

with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
try:
    document = json.load(sys.stdin)
except json.JSONDecodeError as error:
    print(f"not JSON: {error}")
    sys.exit(2)
validator = jsonschema.Draft202012Validator(schema)
errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
for error in errors:
    print("/".join(str(p) for p in error.absolute_path) or "(root)", ":", error.message)
sys.exit(1 if errors else 0)
