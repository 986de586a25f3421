import { describe, expect, it } from "vitest";
import { ApiError } from "../foundation/server/apiError";
import { CommandError } from "../foundation/server/invokeCommand";
import {
  downloadedText,
  downloadFailureText,
  storedReportDetails,
  storedReportName,
} from "./storedReports";

describe("stored report entries", () => {
  it.each([
    [{ id: 4, title: "Реестр", file_name: "r.xlsx" }, "Реестр", "Скачано: r.xlsx"],
    [{ id: 5, file_name: "r.pdf" }, "r.pdf", "Скачано: r.pdf"],
    [{ id: 6 }, "Отчёт #6", "Скачано: отчёт #6"],
  ])("names %j", (report, name, downloaded) => {
    expect(storedReportName(report)).toBe(name);
    expect(downloadedText(report)).toBe(downloaded);
  });

  it.each([
    [
      { id: 1, report_type: "operations_pdf", created_at: "2026-03-05T10:00:00" },
      "Отчёт PDF · 05.03.2026",
    ],
    [
      { id: 2, report_type: "waste_movement", created_at: "2026-03-05" },
      "waste_movement · 05.03.2026",
    ],
    [{ id: 3, report_type: "batches_excel" }, "Реестр партий"],
    [{ id: 4 }, "Отчёт"],
  ])("describes %j as %j", (report, details) => {
    expect(storedReportDetails(report)).toBe(details);
  });

  it("words a failed download by the server, or by the fixed text for a rejected command", () => {
    expect(downloadFailureText(new ApiError("Отчёт не найден", 404))).toBe("Отчёт не найден");
    expect(downloadFailureText(new CommandError("Ошибка загрузки (404): нет"))).toBe(
      "Не удалось скачать отчёт",
    );
    expect(downloadFailureText("строка")).toBe("Не удалось скачать отчёт");
  });
});
