/** The host's reply to a server call: `ok` is true for statuses 200 to 299. */
export interface ApiResponse {
  ok: boolean;
  status: number;
  body: string;
}
