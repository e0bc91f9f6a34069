// The p-th percentile (0..100) of figures sorted ascending; NaN for none.
export const percentile = (sorted, p) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] : NaN);
