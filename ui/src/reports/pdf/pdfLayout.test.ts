import { describe, expect, it } from "vitest";
import { imageSlices, rowsForPage } from "./pdfLayout";

describe("rowsForPage", () => {
  it.each([
    ["no rows: a page with the header alone", [], 0, 100, 0],
    ["rows that fit exactly", [40, 30, 30], 0, 100, 3],
    ["stops before the row that does not fit", [40, 30, 31], 0, 100, 2],
    ["starts where the previous page ended", [40, 30, 31, 50, 60], 2, 100, 4],
    ["a row taller than a page gets a page of its own", [250, 10], 0, 100, 1],
    ["the last rows", [10, 10, 10], 2, 100, 3],
  ])("%s", (_, heights, start, budget, end) => {
    expect(rowsForPage(heights, start, budget)).toEqual({ start, end });
  });
});

describe("imageSlices", () => {
  it.each([
    [1000, 1436, [[0, 1000]]],
    [1436, 1436, [[0, 1436]]],
    [
      3000,
      1436,
      [
        [0, 1436],
        [1436, 2872],
        [2872, 3000],
      ],
    ],
  ])("cuts an image %i px high into slices of %i px", (height, slice, expected) => {
    expect(imageSlices(height, slice).map(({ start, end }) => [start, end])).toEqual(expected);
  });
});
