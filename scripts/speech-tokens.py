#!/usr/bin/env python3
"""Writes the recogniser's tokens.txt from the tokenizer package's vocabulary.

One line per id 0-32767: the base64 of the token's bytes and the id. The
word-start mark becomes a space, "<0xNN>" that byte; the control tokens
(ids 0-2) and the ids past the vocabulary (32000 and up) are empty, so the
recogniser prints nothing for them.

usage: speech-tokens.py llama-tokenizer.js tokens.txt
"""
import base64
import re
import sys

TOTAL = 32768
CONTROL = 3


def main(source, target):
    with open(source, encoding="utf-8") as f:
        found = re.search(r'llama_vocab_base64\s*=\s*"([A-Za-z0-9+/=]+)"', f.read())
    if not found:
        sys.exit(f"{source}: no vocabulary found")
    vocab = base64.b64decode(found.group(1)).decode("utf-8").split("\n")
    if len(vocab) != 32000:
        sys.exit(f"{source}: {len(vocab)} tokens, expected 32000")
    byte_token = re.compile(r"<0x([0-9A-F]{2})>")
    with open(target, "w", encoding="ascii") as out:
        for token_id in range(TOTAL):
            data = b""
            if CONTROL <= token_id < len(vocab):
                token = vocab[token_id]
                byte = byte_token.fullmatch(token)
                data = bytes([int(byte.group(1), 16)]) if byte else token.replace("\u2581", " ").encode("utf-8")
            out.write(f"{base64.b64encode(data).decode('ascii')} {token_id}\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
