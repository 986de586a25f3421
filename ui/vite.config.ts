import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The PDF library's optional helpers, which the report writer never uses (it paints its pages on
// a canvas itself); each would otherwise become a chunk of its own in the build.
const unusedPdfExtras = /^(html2canvas|dompurify|canvg)$/u;

export default defineConfig({
  plugins: [react()],
  resolve: {
    alias: [
      {
        find: unusedPdfExtras,
        replacement: fileURLToPath(
          new URL("./src/reports/pdf/unusedPdfExtras.ts", import.meta.url),
        ),
      },
    ],
  },
  // The PDF writer's worker is a module: it loads the PDF library as chunks of its own.
  worker: { format: "es" },
  server: { port: 1430, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true, target: "es2022" },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // A zone away from UTC, so that local-time readings differ from UTC ones.
    env: { TZ: "Asia/Yekaterinburg" },
  },
});
