/**
 * The number a typed quantity starts with, its first comma read as a decimal point ("1,5" and
 * "1,5,7" give 1.5, "2 т" gives 2); undefined unless that is a finite number above 0.
 */
export function positiveDecimal(text: string): number | undefined {
  const value = Number.parseFloat(text.replace(",", "."));
  return Number.isFinite(value) && value > 0 ? value : undefined;
}
