/**
 * Stands in, in the build, for the optional helpers that the PDF library loads only for its HTML
 * rendering, SVG drawing and HTML sanitising, none of which the report writer calls: so the
 * build carries none of them. Should the library ever reach for one, it fails in plain words.
 */
export default function unusedPdfExtra(): never {
  throw new Error("Модуль не входит в сборку программы");
}
