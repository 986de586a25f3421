import type { ReactNode } from "react";
import { matchedSpans } from "../searchWords";

interface MatchedTextProps {
  text: string;
  /** Word starts that the search matched. */
  terms: readonly string[];
}

/** The text with each word that a search term starts drawn marked. */
export function MatchedText({ text, terms }: MatchedTextProps) {
  const spans = matchedSpans(text, terms);
  if (spans.length === 0) return text;
  const parts: ReactNode[] = [];
  let at = 0;
  for (const { start, end } of spans) {
    if (start > at) parts.push(text.slice(at, start));
    parts.push(
      <mark key={start} className="catalog-match">
        {text.slice(start, end)}
      </mark>,
    );
    at = end;
  }
  if (at < text.length) parts.push(text.slice(at));
  return parts;
}
